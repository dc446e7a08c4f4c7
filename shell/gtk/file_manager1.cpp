#include "shell/gtk/file_manager1.h"

#include <gio/gio.h>

#include <cstdio>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/session_ends.h"

namespace shell::gtk {

namespace {

constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";

// Calls a method of the bus itself; null when the bus does not answer.
GVariant* ask_bus(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type)
{
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, args,
                                       G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 2000,
                                       nullptr, nullptr);
}

// Running now, or started by the bus on the first call.
bool file_manager_present(GDBusConnection* bus)
{
    if (GVariant* owned = ask_bus(bus, "NameHasOwner", g_variant_new("(s)", file_manager_name), "(b)")) {
        gboolean has_owner = FALSE;
        g_variant_get(owned, "(b)", &has_owner);
        g_variant_unref(owned);
        if (has_owner)
            return true;
    }
    GVariant* names = ask_bus(bus, "ListActivatableNames", nullptr, "(as)");
    if (!names)
        return false;
    GVariantIter* iter = nullptr;
    g_variant_get(names, "(as)", &iter);
    bool found = false;
    const char* name = nullptr;
    while (!found && g_variant_iter_next(iter, "&s", &name))
        found = g_strcmp0(name, file_manager_name) == 0;
    g_variant_iter_free(iter);
    g_variant_unref(names);
    return found;
}

void on_show_items_answered(GObject* bus, GAsyncResult* result, gpointer uri)
{
    GCharPtr shown(static_cast<char*>(uri));
    GError* raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error);
    if (reply) {
        g_variant_unref(reply);
        return;
    }
    GErrorPtr error(raw_error);
    std::fprintf(stderr, "The file manager did not show %s: %s\n", shown.get(),
                 error ? error->message : "no answer");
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
