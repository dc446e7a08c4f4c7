#pragma once

#include <gio/gio.h>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

// One method call on a bus, waited for.
struct DBusCall {
    const char* name;  // the service called
    const char* path;
    const char* interface;
    const char* method;
    GVariant* parameters = nullptr;    // a floating value, taken by the call
    const char* reply_type = nullptr;  // the reply's shape; null takes any
    GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE;
    int timeout_ms = -1;  // -1: the bus's own default
};

// The reply, or null when the call failed, timed out or was answered in another shape;
// `error`, when given, tells why.
inline GVariantPtr call_and_wait(GDBusConnection* bus, const DBusCall& call, GErrorPtr* error = nullptr)
{
    GErrorPtr failure;
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus, call.name, call.path, call.interface, call.method, call.parameters,
        call.reply_type ? G_VARIANT_TYPE(call.reply_type) : nullptr, call.flags, call.timeout_ms, nullptr,
        out_error(failure)));
    if (error)
        *error = std::move(failure);
    return reply;
}

// A call to the bus itself, as NameHasOwner or RequestName.
inline DBusCall bus_daemon_call(const char* method, GVariant* parameters, const char* reply_type)
{
    return {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, parameters,
            reply_type};
}

// Whether a client owns the name now; false too when the bus does not say within the time.
inline bool bus_name_has_owner(GDBusConnection* bus, const char* name, int timeout_ms)
{
    DBusCall call = bus_daemon_call("NameHasOwner", g_variant_new("(s)", name), "(b)");
    call.timeout_ms = timeout_ms;
    GVariantPtr reply = call_and_wait(bus, call);
    gboolean owned = FALSE;
    if (reply)
        g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

}  // namespace shell::gtk
