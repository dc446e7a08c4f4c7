#include "shell/gtk/desktop_pointer.h"

#include <gio/gio.h>

#include <cstring>

#include "shell/gtk/dbus_call.h"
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

// The reply of a call to the service, or null when it failed or came back in another shape.
GVariantPtr call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const char* reply_type)
{
    return call_and_wait(bus, {service_name, path, interface, method, parameters, reply_type,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_ms});
}

bool has_shortcut(GDBusConnection* bus, const char* component, const char* shortcut)
{
    GVariantPtr reply = call(bus, component, component_interface, "shortcutNames", nullptr, "(as)");
    if (!reply)
        return false;
    GVariantPtr names(g_variant_get_child_value(reply.get(), 0));
    gsize count = 0;
    // The strings stay in `names`; only the array is the caller's.
    const std::unique_ptr<const gchar*, GFree> list(g_variant_get_strv(names.get(), &count));
    bool found = false;
    for (gsize i = 0; i < count && !found; ++i)
        found = std::strcmp(list.get()[i], shortcut) == 0;
    return found;
}

}  // namespace

bool invoke_kwin_track_mouse(GDBusConnection* bus)
{
    // Asking the bus first keeps a desktop without the service from waiting on a call.
    if (!bus || !bus_name_has_owner(bus, service_name, call_timeout_ms))
        return false;
    GVariantPtr component = call(bus, service_path, service_interface, "getComponent",
                                 g_variant_new("(s)", "kwin"), "(o)");
    if (!component)
        return false;
    const gchar* path = nullptr;
    g_variant_get(component.get(), "(&o)", &path);
    if (!has_shortcut(bus, path, kwin_track_mouse))
        return false;
    return call(bus, path, component_interface, "invokeShortcut", g_variant_new("(s)", kwin_track_mouse), "()") !=
           nullptr;
}

std::string current_desktops()
{
    const char* desktops = g_getenv("XDG_CURRENT_DESKTOP");
    return desktops ? desktops : "";
}

}  // namespace shell::gtk
