#pragma once

#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace shell::gtk {

// The name KWin's own pointer-finding effect has among its global shortcuts.
inline constexpr const char* kwin_track_mouse = "Track Mouse";

// Runs KWin's Track Mouse through the desktop's global-shortcut service on the session bus,
// as if its own shortcut had been pressed. False, at once or within a short wait, when the
// service, KWin's component or that shortcut is not there, or the call fails.
bool invoke_kwin_track_mouse(GDBusConnection* bus);

// The session's desktops as XDG_CURRENT_DESKTOP lists them; empty when it is unset.
std::string current_desktops();

}  // namespace shell::gtk
