#include "shell/gtk/desktop_pointer.h"

#include <gio/gio.h>

#include <cstring>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

namespace {

constexpr const char* service_name = "org.kde.kglobalaccel";
constexpr const char* service_path = "/kglobalaccel";
constexpr const char* service_interface = "org.kde.KGlobalAccel";
constexpr const char* component_interface = "org.kde.kglobalaccel.Component";
// The calls run on the main thread inside the shortcut handler; a service that does not
// answer must not hold the program for long.
constexpr int call_timeout_ms = 2000;

// The reply of a call, or null when it failed or came back in another shape.
GVariant* call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
               const char* method, GVariant* parameters, const char* reply_type)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, name, path, interface, method, parameters, G_VARIANT_TYPE(reply_type),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_ms, nullptr, &error);
    if (error)
        g_error_free(error);
    return reply;
}

struct VariantUnref {
    void operator()(GVariant* value) const
    {
        if (value)
            g_variant_unref(value);
    }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

bool name_has_owner(GDBusConnection* bus, const char* name)
{
    VariantPtr reply(call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                          "(b)"));
    gboolean owned = FALSE;
    if (reply)
        g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

bool has_shortcut(GDBusConnection* bus, const char* component, const char* shortcut)
{
    VariantPtr reply(call(bus, service_name, component, component_interface, "shortcutNames",
                          nullptr, "(as)"));
    if (!reply)
        return false;
    VariantPtr names(g_variant_get_child_value(reply.get(), 0));
    gsize count = 0;
    const gchar** list = g_variant_get_strv(names.get(), &count);
    bool found = false;
    for (gsize i = 0; i < count && !found; ++i)
        found = std::strcmp(list[i], shortcut) == 0;
    g_free(list);
    return found;
}

}  // namespace

bool invoke_kwin_track_mouse(GDBusConnection* bus)
{
    // Asking the bus first keeps a desktop without the service from waiting on a call.
    if (!bus || !name_has_owner(bus, service_name))
        return false;
    VariantPtr component(call(bus, service_name, service_path, service_interface, "getComponent",
                              g_variant_new("(s)", "kwin"), "(o)"));
    if (!component)
        return false;
    const gchar* path = nullptr;
    g_variant_get(component.get(), "(&o)", &path);
    if (!has_shortcut(bus, path, kwin_track_mouse))
        return false;
    VariantPtr done(call(bus, service_name, path, component_interface, "invokeShortcut",
                         g_variant_new("(s)", kwin_track_mouse), "()"));
    return done != nullptr;
}

std::string current_desktops()
{
    const char* desktops = g_getenv("XDG_CURRENT_DESKTOP");
    return desktops ? desktops : "";
}

}  // namespace shell::gtk
