#pragma once

namespace shell::gtk {

// What the environment says of the desktop session, read once at start.
struct SessionEnvironment {
    bool wayland = false;      // a Wayland compositor runs the session
    bool backend_chosen = false;  // GDK_BACKEND names the backend GDK is to take
};

SessionEnvironment read_session_environment();

// In a Wayland session GTK is to take XWayland first, since the key grabs, the pointer and
// the cursor overlay are X11's; without XWayland it runs on Wayland itself. A backend the
// user chose stays chosen. Call before GTK opens its display.
void prefer_xwayland(const SessionEnvironment& session);

}  // namespace shell::gtk
