#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/key_codes.h"
#include "shell/key_grabs.h"

namespace shell {

// The identity of one system-wide shortcut: modifier bits (shell/key_grabs.h), the main
// key, and id = modifiers << 16 | key.
struct ShortcutCombo {
    std::uint32_t modifiers = 0;
    KeyCode key = KeyCode::KeyA;
    std::uint32_t id = 0;

    bool operator==(const ShortcutCombo&) const = default;
};

ShortcutCombo make_shortcut(std::uint32_t modifiers, KeyCode key);

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
    std::uint32_t id = 0;
    ShortcutState state = ShortcutState::Pressed;
};

// "shift+", "control+", "alt+", "super+" for the bits set, in this order, then the key's
// W3C code name: shift+super+KeyP.
std::string shortcut_canonical_text(const ShortcutCombo& combo);

// The display text of a shortcut service error.
inline const std::string& shortcut_error_text(const Error& error) { return error.text; }

// System-wide shortcuts: a table keyed by id over the platform's key grabs. The handler is
// called on the main thread for each press and release of a combination in the table,
// with the table's lock held.
class GlobalShortcutService final : public Service {
public:
    using Handler = std::function<void(App&, const ShortcutCombo&, ShortcutEvent)>;

    static std::shared_ptr<GlobalShortcutService> create() { return std::make_shared<GlobalShortcutService>(); }

    // The one handler for every shortcut; set before the application runs.
    GlobalShortcutService& set_shortcut_handler(Handler handler);

    void attach(App& app) override;

    // Registers with the system; on success the entry replaces any with the same id.
    Outcome register_system_shortcut(const ShortcutCombo& combo);
    // Releases the combination with the system and forgets its entry.
    Outcome unregister_system_shortcut(const ShortcutCombo& combo);

    bool is_registered(std::uint32_t id) const;

private:
    void key_event(std::uint32_t id, bool pressed);

    App* m_app = nullptr;
    Handler m_handler;
    mutable std::recursive_mutex m_mutex;
    std::map<std::uint32_t, ShortcutCombo> m_table;
};

}  // namespace shell
