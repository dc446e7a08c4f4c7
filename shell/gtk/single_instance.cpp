// One instance per session over the session bus: the first start owns the bus name of the
// program's identifier and serves a small interface on it; a later start finds the name
// taken and calls Activate on its owner with its own arguments, and with the time of the
// user's start, so that the window it asks for may come to the front.
#include "shell/single_instance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gio/gio.h>

#include <cstdlib>

#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/dbus_call.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/session_ends.h"
#include "shell/gtk/user_action.h"

namespace shell {

namespace {

using gtk::DBusNodeInfoPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;
using gtk::GVariantIterPtr;
using gtk::GVariantPtr;
using gtk::out_error;

constexpr guint32 name_flag_do_not_queue = 4;         // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr guint32 name_reply_primary_owner = 1;       // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
constexpr guint32 name_reply_already_owner = 4;       // DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER
// A running instance that is busy (a tool run holds its main thread) answers late; the later
// start does not wait for it that long, since the call is delivered all the same.
constexpr int activate_timeout_ms = 1000;

// "com.ravek.plovet" serves "/com/ravek/plovet" with "com.ravek.plovet.Instance".
std::string object_path_of(const std::string& identifier)
{
    std::string path = "/";
    for (char c : identifier)
        path += c == '.' ? '/' : (g_ascii_isalnum(c) || c == '_') ? c : '_';
    return path;
}

std::string interface_of(const std::string& identifier)
{
    return identifier + ".Instance";
}

std::string introspection_of(const std::string& identifier)
{
    return "<node><interface name='" + interface_of(identifier) +
           "'><method name='Activate'><arg name='arguments' type='as' direction='in'/>"
           "<arg name='platform_data' type='a{sv}' direction='in'/></method>"
           "</interface></node>";
}

// The X server's time now, as a property change on the root window reports it (a window of
// its own would show); 0 without a display.
guint32 server_time_now()
{
    const gtk::XDisplayPtr connection(XOpenDisplay(nullptr));
    Display* display = connection.get();
    if (!display)
        return 0;
    const ::Window root = DefaultRootWindow(display);
    const Atom atom = XInternAtom(display, "_PLOVET_USER_TIME", False);
    XSelectInput(display, root, PropertyChangeMask);
    unsigned char nothing = 0;
    XChangeProperty(display, root, atom, XA_STRING, 8, PropModeReplace, &nothing, 0);
    XDeleteProperty(display, root, atom);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != PropertyNotify || event.xproperty.atom != atom);
    return guint32(event.xproperty.time);
}

// What the running instance needs to bring a window forward for this start: the launcher's
// startup id when it set one (with the time of the user's click in it), else the time now.
GVariant* platform_data()
{
    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
    const char* startup_id = std::getenv("DESKTOP_STARTUP_ID");
    guint32 time = 0;
    if (startup_id && *startup_id && g_utf8_validate(startup_id, -1, nullptr)) {
        g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(startup_id));
        time = gtk::startup_id_time(startup_id);
    }
    if (!time)
        time = server_time_now();
    if (time)
        g_variant_builder_add(&data, "{sv}", "user-time", g_variant_new_uint32(time));
    return g_variant_builder_end(&data);
}

class BusSingleInstance final : public SingleInstance {
public:
    BusSingleInstance() = default;
    BusSingleInstance(const BusSingleInstance&) = delete;
    BusSingleInstance& operator=(const BusSingleInstance&) = delete;
    ~BusSingleInstance() override { unregister(); }

    InstanceClaim claim(const std::string& identifier, const std::vector<std::string>& args) override
    {
        if (!g_dbus_is_name(identifier.c_str()) || g_dbus_is_unique_name(identifier.c_str()))
            return {InstanceClaim::Kind::NoSession, {}};
        m_bus.reset(gtk::session_bus());
        if (!m_bus)
            return {InstanceClaim::Kind::NoSession, {}};

        // The object is there before the name, so a later start never finds one without it.
        if (!register_object(identifier))
            return {InstanceClaim::Kind::NoSession, {}};
        // An owner that leaves between our request and our call leaves the name free: ask
        // once more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto owned = request_name(identifier);
            if (!owned) {
                unregister();
                return {InstanceClaim::Kind::NoSession, {}};
            }
            if (*owned)
                return {InstanceClaim::Kind::First, {}};
            std::string unanswered;
            if (activate_owner(identifier, args, unanswered) || attempt == 1) {
                unregister();
                return {InstanceClaim::Kind::HandedOver, unanswered};
            }
        }
        return {InstanceClaim::Kind::NoSession, {}};  // not reached
    }

private:
    bool register_object(const std::string& identifier)
    {
        GErrorPtr error;
        m_node.reset(g_dbus_node_info_new_for_xml(introspection_of(identifier).c_str(), out_error(error)));
        if (!m_node)
            return false;
        static const GDBusInterfaceVTable vtable = {&BusSingleInstance::method_call, nullptr, nullptr, {}};
        m_registration = g_dbus_connection_register_object(m_bus.get(), object_path_of(identifier).c_str(),
                                                           m_node->interfaces[0], &vtable, this, nullptr,
                                                           out_error(error));
        return m_registration != 0;
    }

    void unregister()
    {
        if (m_registration)
            g_dbus_connection_unregister_object(m_bus.get(), m_registration);
        m_registration = 0;
        m_node.reset();
    }

    // Whether the name is ours now; nothing when the bus refused to say.
    std::optional<bool> request_name(const std::string& identifier)
    {
        GVariantPtr reply = gtk::call_and_wait(
            m_bus.get(), gtk::bus_daemon_call("RequestName",
                                              g_variant_new("(su)", identifier.c_str(), name_flag_do_not_queue),
                                              "(u)"));
        if (!reply)
            return std::nullopt;
        guint32 answer = 0;
        g_variant_get(reply.get(), "(u)", &answer);
        return answer == name_reply_primary_owner || answer == name_reply_already_owner;
    }

    // Gives false only when the name had no owner any more; `unanswered` holds why an owner
    // did not answer.
    bool activate_owner(const std::string& identifier, const std::vector<std::string>& args, std::string& unanswered)
    {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        for (const auto& arg : args)
            g_variant_builder_add(&list, "s", arg.c_str());
        const GVariantPtr arguments(g_variant_ref_sink(g_variant_builder_end(&list)));
        const std::string path = object_path_of(identifier);
        const std::string interface = interface_of(identifier);
        gtk::DBusCall activate{identifier.c_str(), path.c_str(), interface.c_str(), "Activate",
                               g_variant_new("(@as@a{sv})", arguments.get(), platform_data()), nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, activate_timeout_ms};
        GErrorPtr error;
        GVariantPtr reply = gtk::call_and_wait(m_bus.get(), activate, &error);
        // An instance of an older build, started before an update, knows only the arguments.
        if (!reply && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS)) {
            activate.parameters = g_variant_new("(@as)", arguments.get());
            reply = gtk::call_and_wait(m_bus.get(), activate, &error);
        }
        if (reply)
            return true;
        if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
            g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
            return false;
        unanswered = gtk::error_text(error, "no answer");
        return true;
    }

    static void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        if (g_strcmp0(method, "Activate") != 0) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                                  "No such method: %s", method);
            return;
        }
        std::vector<std::string> args;
        GVariantIter* raw_iter = nullptr;
        GVariant* raw_data = nullptr;
        const gchar* arg = nullptr;
        g_variant_get(parameters, "(as@a{sv})", &raw_iter, &raw_data);
        const GVariantIterPtr iter(raw_iter);
        const GVariantPtr data(raw_data);
        while (g_variant_iter_next(iter.get(), "&s", &arg))
            args.emplace_back(arg);
        gtk::UserAction start;
        const gchar* startup_id = nullptr;
        if (g_variant_lookup(data.get(), "desktop-startup-id", "&s", &startup_id))
            start.startup_id = startup_id;
        g_variant_lookup(data.get(), "user-time", "u", &start.time);
        // Answered first: the caller only waits to know that the start was handed over.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        gtk::UserActionScope action(start);
        static_cast<BusSingleInstance*>(self)->deliver(args);
        // A start that showed nothing still ends the launcher's startup notification.
        if (!start.startup_id.empty() && !action.startup_id_taken())
            gdk_notify_startup_complete_with_id(start.startup_id.c_str());
    }

    GObjectPtr<GDBusConnection> m_bus;
    DBusNodeInfoPtr m_node;
    guint m_registration = 0;
};

}  // namespace

std::unique_ptr<SingleInstance> create_single_instance()
{
    return std::make_unique<BusSingleInstance>();
}

}  // namespace shell
