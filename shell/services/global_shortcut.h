#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"
#include "shell/services/key_codes.h"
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
// with the table's lock held, so it must not register or unregister.
class GlobalShortcutService final : public Service,
                                    public std::enable_shared_from_this<GlobalShortcutService> {
public:
    using Handler = std::function<void(App&, const ShortcutCombo&, ShortcutEvent)>;
    using RegisteredHandler = std::function<void(App&, const ShortcutCombo&)>;

    // Always shared, so that set_shortcut_handler can hand the service on to add_service.
    static std::shared_ptr<GlobalShortcutService> create()
    {
        return std::shared_ptr<GlobalShortcutService>(new GlobalShortcutService);
    }

    // The one handler for every shortcut; set before the application runs.
    std::shared_ptr<GlobalShortcutService> set_shortcut_handler(Handler handler);

    // Called on the main thread when a combination whose registration the session refused as
    // unavailable enters the table later, because the system bound it by itself; never for one
    // unregistered since. Before the press that may have brought it.
    std::shared_ptr<GlobalShortcutService> set_registered_handler(RegisteredHandler handler);

    // The shortcuts the program may register, for desktops that bind a whole set at once;
    // handed to the key grabs when the service is attached. Registers nothing.
    std::shared_ptr<GlobalShortcutService> describe_shortcuts(std::vector<ShortcutDescription> shortcuts);

    // Starts listening to the platform's key grabs; the calling thread becomes the one
    // that registers.
    void attach(App& app) override;

    // Asks the system for the combination every time, also for one already in the table;
    // on success the entry replaces any with the same id, on a refusal the table and the
    // earlier grab stay as they were. A combination refused as unavailable in this session
    // is kept waiting: it enters the table once the system binds it (set_registered_handler).
    // Main thread only.
    Outcome register_system_shortcut(const ShortcutCombo& combo);
    // Releases the combination with the system and forgets its entry, or stops it waiting;
    // a combination that is not in the table is already released. Main thread only.
    Outcome unregister_system_shortcut(const ShortcutCombo& combo);

    bool is_registered(std::uint32_t id) const;

private:
    GlobalShortcutService() = default;
    Outcome check_caller() const;
    void key_event(std::uint32_t id, bool pressed);
    void shortcut_available(std::uint32_t id);

    App* m_app = nullptr;
    std::thread::id m_main_thread;
    Handler m_handler;
    RegisteredHandler m_registered;
    std::vector<ShortcutDescription> m_descriptions;
    // Recursive, so a handler that breaks the rule and registers does not deadlock.
    mutable std::recursive_mutex m_mutex;
    std::map<std::uint32_t, ShortcutCombo> m_table;
    std::map<std::uint32_t, ShortcutCombo> m_waiting;  // refused as unavailable, still wanted
};

}  // namespace shell
