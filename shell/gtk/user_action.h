#pragma once

#include <glib.h>

#include <string>

namespace shell::gtk {

// The user's action that the main thread is handling: a shortcut's key press, a click in the
// status menu, a later start of the program. Window managers that keep programs from taking
// the focus on their own let a window come to the front only with the time of the action
// that asked for it, so the windows shown and focused meanwhile carry that time.
struct UserAction {
    guint32 time = 0;        // X server time; 0 when the source did not say
    std::string startup_id;  // the launcher's startup notification id, if it gave one
};

// Makes `action` the current one for as long as it lives (on the main thread).
class UserActionScope {
public:
    explicit UserActionScope(UserAction action);
    ~UserActionScope();
    UserActionScope(const UserActionScope&) = delete;
    UserActionScope& operator=(const UserActionScope&) = delete;

    // Whether a window took the action's startup id.
    bool startup_id_taken() const { return m_taken; }

private:
    friend UserAction* current_user_action();
    friend void take_startup_id();
    UserAction m_action;
    UserActionScope* m_outer;
    bool m_taken = false;
};

// The action being handled, or null outside of one.
UserAction* current_user_action();

// Marks the current action's startup id as used by a window.
void take_startup_id();

// The time in a startup notification id ("..._TIME<n>"), or 0.
guint32 startup_id_time(const std::string& startup_id);

}  // namespace shell::gtk
