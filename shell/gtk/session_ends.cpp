#include "shell/gtk/session_ends.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include "base/print.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

namespace {

constexpr const char* watched_key = "plovet-outlives-close";

// Xlib ends the process when this returns, so it ends it itself; only async-signal-safe
// calls, since Xlib may be in any state.
int on_display_lost(Display*)
{
    static constexpr char line[] = "Plovet: the display closed\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(1);
}

void on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer)
{
    base::print_stderr("Plovet: the session bus closed\n");
}

}  // namespace

void end_with_the_display()
{
    // GDK's own handler ends the program without a word, and it is set again while the
    // windows and their web views are made; so this one replaces it now and once more when
    // the event loop runs.
    XSetIOErrorHandler(on_display_lost);
    g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer) -> gboolean {
        XSetIOErrorHandler(on_display_lost);
        return G_SOURCE_REMOVE;
    }, nullptr, nullptr);
}

void outlive_the_session_bus(GDBusConnection* bus)
{
    if (!bus || g_object_get_data(G_OBJECT(bus), watched_key))
        return;
    g_object_set_data(G_OBJECT(bus), watched_key, GINT_TO_POINTER(1));
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_signal_connect(bus, "closed", G_CALLBACK(on_bus_closed), nullptr);
}

GDBusConnection* session_bus()
{
    GErrorPtr error;  // no bus: the caller goes on without one
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out_error(error));
    outlive_the_session_bus(bus);
    return bus;
}

}  // namespace shell::gtk
