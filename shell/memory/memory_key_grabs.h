#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/key_grabs.h"

namespace shell {

// Key grabs kept in memory. A test refuses a key by naming it in `held_elsewhere`, and
// presses a grabbed one with press().
class MemoryKeyGrabs final : public KeyGrabs {
public:
    struct Grab {
        std::uint32_t modifiers;
        std::string code;
    };

    Outcome grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code) override;
    Outcome ungrab(std::uint32_t id) override;
    void set_listener(Listener listener) override { m_listener = std::move(listener); }
    void set_available_listener(AvailableListener listener) override { m_available = std::move(listener); }
    void describe(const std::vector<ShortcutDescription>& shortcuts) override { described = shortcuts; }

    // Delivers a press (or release) as the system would; nothing when `id` is not grabbed.
    void press(std::uint32_t id, bool pressed = true);

    // As a desktop that binds shortcuts itself: the user assigned keys to `id` (its grab
    // succeeds from now on, whatever `available` says), and the program is told.
    void bind_by_desktop(std::uint32_t id);
    // The desktop's press (or release) of a shortcut it binds, also one nobody grabbed: it
    // binds the shortcut first if it had not.
    void activate(std::uint32_t id, bool pressed = true);

    std::map<std::uint32_t, Grab> grabs;
    std::map<std::string, bool> held_elsewhere;  // code -> another client holds it
    bool available = true;  // false: a session with no way to grab keys
    std::set<std::uint32_t> bound_by_desktop;  // grabbed even when not `available`
    std::vector<ShortcutDescription> described;

private:
    Listener m_listener;
    AvailableListener m_available;
};

}  // namespace shell
