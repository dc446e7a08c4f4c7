#include "shell/gtk/file_manager1.h"

#include <gio/gio.h>

#include <cstdio>

#include "shell/gtk/dbus_call.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/session_ends.h"

namespace shell::gtk {

namespace {

constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
constexpr int bus_timeout_ms = 2000;

// Running now, or started by the bus on the first call.
bool file_manager_present(GDBusConnection* bus)
{
    if (bus_name_has_owner(bus, file_manager_name, bus_timeout_ms))
        return true;
    DBusCall list = bus_daemon_call("ListActivatableNames", nullptr, "(as)");
    list.timeout_ms = bus_timeout_ms;
    GVariantPtr names = call_and_wait(bus, list);
    if (!names)
        return false;
    GVariantIter* raw_iter = nullptr;
    g_variant_get(names.get(), "(as)", &raw_iter);
    GVariantIterPtr iter(raw_iter);
    bool found = false;
    const char* name = nullptr;
    while (!found && g_variant_iter_next(iter.get(), "&s", &name))
        found = g_strcmp0(name, file_manager_name) == 0;
    return found;
}

void on_show_items_answered(GObject* bus, GAsyncResult* result, gpointer uri)
{
    GCharPtr shown(static_cast<char*>(uri));
    GErrorPtr error;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, out_error(error)));
    if (reply)
        return;
    std::fprintf(stderr, "The file manager did not show %s: %s\n", shown.get(),
                 error_text(error, "no answer"));
}

}  // namespace

Result<FileManager::Request> FileManager1::show_item(const std::string& uri)
{
    GObjectPtr<GDBusConnection> bus(session_bus());
    // Without a session bus there is no file manager to ask; the caller has another way.
    if (!bus || !file_manager_present(bus.get()))
        return Request::Absent;

    // Not waited for: a file manager started by this call answers only once its window is
    // up, and the page's call should not wait for that. A refusal is reported when it comes.
    const char* items[] = {uri.c_str(), nullptr};
    g_dbus_connection_call(bus.get(), file_manager_name, file_manager_path, file_manager_name,
                           "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, on_show_items_answered,
                           g_strdup(uri.c_str()));
    return Request::Sent;
}

}  // namespace shell::gtk
