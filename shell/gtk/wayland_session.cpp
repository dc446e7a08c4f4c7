/*
 * Reads from the environment whether the session runs on Wayland and whether GDK_BACKEND is set.
 * In a Wayland session without that override, it tells GDK to try X11 before Wayland.
 */
#include "shell/gtk/wayland_session.h"

#include <gdk/gdk.h>

#include <cstdlib>
#include <string_view>

namespace shell::gtk {

namespace {

bool set(const char* name)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value;
}

}  // namespace

SessionEnvironment read_session_environment()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return {set("WAYLAND_DISPLAY") || (type && std::string_view(type) == "wayland"), set("GDK_BACKEND")};
}

void prefer_xwayland(const SessionEnvironment& session)
{
    if (session.wayland && !session.backend_chosen)
        gdk_set_allowed_backends("x11,wayland");
}

}  // namespace shell::gtk
