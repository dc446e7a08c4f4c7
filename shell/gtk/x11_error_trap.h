#pragma once

#include <gdk/gdkx.h>

namespace shell::gtk {

// GDK ends the program on an X error nobody expected, so calls that may fail run in a trap.
class ErrorTrap {
public:
    ErrorTrap() : m_display(gdk_display_get_default()) { gdk_x11_display_error_trap_push(m_display); }
    ~ErrorTrap()
    {
        if (!m_popped)
            gdk_x11_display_error_trap_pop_ignored(m_display);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to handle what was sent; the X error code, or 0.
    int pop()
    {
        m_popped = true;
        return gdk_x11_display_error_trap_pop(m_display);
    }

private:
    GdkDisplay* m_display;
    bool m_popped = false;
};

}  // namespace shell::gtk
