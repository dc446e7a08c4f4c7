#include "shell/gtk/portal_key_grabs.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "shell/gtk/dbus_call.h"
#include "shell/gtk/glib_ptr.h"
#include "base/print.h"

namespace shell::gtk {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
// The desktop keeps the user's assignments under this name (KDE does), so it never changes.
constexpr const char* session_token = "plovet";
// The portal may ask the user first (a dialog on some desktops); the windows wait meanwhile,
// not yet shown, so the wait is bounded.
constexpr gint64 exchange_limit_us = 25 * G_USEC_PER_SEC;

int remaining_ms(gint64 deadline)
{
    return int(std::max<gint64>(1, (deadline - g_get_monotonic_time()) / 1000));
}

// A portal request is answered by a Response signal on an object whose path the caller can
// tell beforehand from its unique name and the request's token.
std::string request_path(GDBusConnection* bus, const std::string& token)
{
    std::string sender = g_dbus_connection_get_unique_name(bus);
    sender.erase(0, sender.starts_with(':') ? 1 : 0);
    std::ranges::replace(sender, '.', '_');
    return std::string(portal_path) + "/request/" + sender + "/" + token;
}

std::string next_token()
{
    static std::atomic<unsigned> count{0};
    return "plovet_" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

struct Answer {
    bool answered = false;
    bool timed_out = false;
    guint32 response = 2;
    GVariantPtr results;
};

// Calls a method that answers through a Request, and waits for the Response on a private
// context of its own until the deadline. `make_parameters` gets the handle token to put in
// the call's options. Nothing else of the program runs meanwhile.
Answer request(GDBusConnection* bus, const char* method, GVariant* (*make_parameters)(const char*, void*),
               void* data, gint64 deadline)
{
    Answer answer;
    const std::string token = next_token();
    const GMainContextPtr context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    auto on_response = +[](GDBusConnection*, const char*, const char*, const char*, const char*,
                           GVariant* parameters, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &answer->response, &results);
        answer->results.reset(results);
        answer->answered = true;
    };
    // Subscribed before the call, so that a quick answer is not missed.
    std::string path = request_path(bus, token);
    guint subscription = g_dbus_connection_signal_subscribe(
        bus, portal_name, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_response, &answer, nullptr);

    DBusCall call{portal_name, portal_path, shortcuts_interface, method, make_parameters(token.c_str(), data), "(o)"};
    call.timeout_ms = remaining_ms(deadline);
    const GVariantPtr handle = call_and_wait(bus, call);
    if (handle) {
        const char* given = nullptr;
        g_variant_get(handle.get(), "(&o)", &given);
        // Portals older than the predictable paths answer elsewhere.
        if (path != given) {
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            path = given;
            subscription = g_dbus_connection_signal_subscribe(
                bus, portal_name, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, on_response, &answer, nullptr);
        }
        const GSourcePtr timer(g_timeout_source_new(guint(remaining_ms(deadline))));
        g_source_set_callback(
            timer.get(), +[](gpointer data) {
                static_cast<Answer*>(data)->timed_out = true;
                return G_SOURCE_REMOVE;
            },
            &answer, nullptr);
        g_source_attach(timer.get(), context.get());
        while (!answer.answered && !answer.timed_out)
            g_main_context_iteration(context.get(), TRUE);
        g_source_destroy(timer.get());
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_main_context_pop_thread_default(context.get());
    // Whatever is still queued here for this request is never dispatched: nobody runs the
    // context again once it is let go on return.
    if (!answer.answered)
        answer.response = 2;
    return answer;
}

bool portal_offers_shortcuts(GDBusConnection* bus, gint64 deadline)
{
    DBusCall call{portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
                  g_variant_new("(ss)", shortcuts_interface, "version"), "(v)"};
    call.timeout_ms = remaining_ms(deadline);
    return call_and_wait(bus, call) != nullptr;
}

std::string string_of(GVariant* value)
{
    if (value && (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                  g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)))
        return g_variant_get_string(value, nullptr);
    return {};
}

// The shortcuts of an a(sa{sv}) list as the portal gives them back.
std::vector<PortalShortcut> shortcuts_of(GVariant* list)
{
    std::vector<PortalShortcut> shortcuts;
    if (!list || !g_variant_is_of_type(list, G_VARIANT_TYPE("a(sa{sv})")))
        return shortcuts;
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    const char* name = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &name, &properties)) {
        GVariantPtr owned(properties);
        GVariantPtr trigger(g_variant_lookup_value(properties, "trigger_description", G_VARIANT_TYPE_STRING));
        shortcuts.push_back({name, string_of(trigger.get())});
    }
    return shortcuts;
}

GVariant* create_session_parameters(const char* token, void*)
{
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token));
    return g_variant_new("(a{sv})", &options);
}

struct BindCall {
    const std::string* session;
    const std::vector<ShortcutDescription>* shortcuts;
};

GVariant* bind_parameters(const char* token, void* data)
{
    const auto& call = *static_cast<BindCall*>(data);
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const ShortcutDescription& shortcut : *call.shortcuts) {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(shortcut.description.c_str()));
        if (const std::string trigger = portal_trigger(shortcut.modifiers, shortcut.code); !trigger.empty())
            g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
        g_variant_builder_add(&list, "(sa{sv})", shortcut.name.c_str(), &properties);
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token));
    return g_variant_new("(oa(sa{sv})sa{sv})", call.session->c_str(), &list, "", &options);
}

}  // namespace

std::unique_ptr<PortalShortcuts> PortalShortcuts::bind(const std::vector<ShortcutDescription>& shortcuts,
                                                       KeyGrabs::Listener& listener,
                                                       KeyGrabs::AvailableListener& available)
{
    const gint64 deadline = g_get_monotonic_time() + exchange_limit_us;
    GErrorPtr error;
    GObjectPtr<GDBusConnection> owned(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out_error(error)));
    GDBusConnection* bus = owned.get();
    if (!bus)
        return nullptr;
    if (!portal_offers_shortcuts(bus, deadline))
        return nullptr;

    Answer created = request(bus, "CreateSession", create_session_parameters, nullptr, deadline);
    GVariantPtr handle(created.results ? g_variant_lookup_value(created.results.get(), "session_handle", nullptr)
                                       : nullptr);
    const std::string session = string_of(handle.get());
    if (created.response != 0 || !g_variant_is_object_path(session.c_str()))
        return nullptr;

    std::unique_ptr<PortalShortcuts> portal(new PortalShortcuts(std::move(owned), session, shortcuts, listener, available));
    BindCall call{&session, &shortcuts};
    Answer bound = request(portal->m_bus.get(), "BindShortcuts", bind_parameters, &call, deadline);
    GVariantPtr list(bound.results ? g_variant_lookup_value(bound.results.get(), "shortcuts", nullptr) : nullptr);
    const PortalBinding binding = portal_binding(bound.response, shortcuts_of(list.get()), shortcuts);
    if (binding.kind == PortalBinding::Kind::Refused)
        return nullptr;
    portal->m_bound.insert(binding.names.begin(), binding.names.end());
    portal->m_none_bound = binding.kind == PortalBinding::Kind::NoneBound;
    portal->m_answered = true;
    return portal;
}

PortalShortcuts::PortalShortcuts(GObjectPtr<GDBusConnection> bus, std::string session,
                                 std::vector<ShortcutDescription> shortcuts, KeyGrabs::Listener& listener,
                                 KeyGrabs::AvailableListener& available)
    : m_bus(std::move(bus)),
      m_session(std::move(session)),
      m_shortcuts(std::move(shortcuts)),
      m_listener(listener),
      m_available(available)
{
    // On the main loop's context, where the presses are to arrive. Subscribed before the
    // bind, so that a ShortcutsChanged while it runs is kept too.
    m_subscription = g_dbus_connection_signal_subscribe(m_bus.get(), portal_name, shortcuts_interface, nullptr,
                                                        portal_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                        on_signal, this, nullptr);
}

PortalShortcuts::~PortalShortcuts()
{
    g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
    // The portal closes the session when the program's connection goes; closing it here
    // only spares the desktop the wait.
    g_dbus_connection_call(m_bus.get(), portal_name, m_session.c_str(), "org.freedesktop.portal.Session", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    g_dbus_connection_flush_sync(m_bus.get(), nullptr, nullptr);
}

bool PortalShortcuts::bound(std::uint32_t id) const
{
    return std::ranges::any_of(m_shortcuts, [&](const ShortcutDescription& shortcut) {
        return shortcut.id == id && m_bound.contains(shortcut.name);
    });
}

const ShortcutDescription* PortalShortcuts::find(const char* name) const
{
    for (const ShortcutDescription& shortcut : m_shortcuts)
        if (shortcut.name == name)
            return &shortcut;
    return nullptr;
}

void PortalShortcuts::now_bound(const ShortcutDescription& shortcut)
{
    // Before the answer, nothing has been refused yet: the answer's own list counts.
    if (m_bound.insert(shortcut.name).second && m_answered && m_available)
        m_available(shortcut.id);
}

void PortalShortcuts::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                GVariant* parameters, gpointer self)
{
    static_cast<PortalShortcuts*>(self)->signal(signal, parameters);
}

void PortalShortcuts::signal(const char* name, GVariant* parameters)
{
    const std::string_view signal = name;
    if (signal == "ShortcutsChanged" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
        const char* session = nullptr;
        GVariant* list = nullptr;
        g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &list);
        GVariantPtr owned(list);
        if (m_session != session)
            return;
        // The user assigned keys in the desktop's settings: those shortcuts can be had now.
        for (const PortalShortcut& listed : shortcuts_of(list))
            if (const ShortcutDescription* shortcut = find(listed.name.c_str()))
                now_bound(*shortcut);
        return;
    }
    const bool pressed = signal == "Activated";
    if ((!pressed && signal != "Deactivated") || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")))
        return;
    const char* session = nullptr;
    const char* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    const ShortcutDescription* shortcut = find(id);
    if (m_session != session || !shortcut)
        return;
    // A press of a shortcut the answer did not list proves the desktop bound it since.
    now_bound(*shortcut);
    if (m_listener)
        m_listener(shortcut->id, pressed);
}

void SessionKeyGrabs::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    if (!m_wayland)
        return;
    if (!m_described.empty())
        m_portal = PortalShortcuts::bind(m_described, m_listener, m_available);
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = display && GDK_IS_X11_DISPLAY(display);
    const KeyGrabRoute route = m_portal ? (m_portal->none_bound() ? KeyGrabRoute::PortalNoneBound : KeyGrabRoute::Portal)
                               : x11   ? KeyGrabRoute::X11
                                       : KeyGrabRoute::NoGrabs;
    base::print_stderr(wayland_session_line(route, x11));
}

void SessionKeyGrabs::describe(const std::vector<ShortcutDescription>& shortcuts)
{
    if (!m_settled)
        m_described = shortcuts;
    settle();
}

void SessionKeyGrabs::set_listener(Listener listener)
{
    m_listener = std::move(listener);
    m_x11.set_listener(m_listener);
}

Outcome SessionKeyGrabs::grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code)
{
    settle();
    if (!m_portal)
        return m_x11.grab(id, modifiers, code);
    // Bound once for the whole set: a shortcut the desktop has not bound waits for the user.
    return m_portal->bound(id) ? Outcome::success() : Outcome(key_grabs_unavailable());
}

Outcome SessionKeyGrabs::ungrab(std::uint32_t id)
{
    // A portal's shortcut stays bound, since binding again takes a new session; the service
    // ignores its presses once the id has left its table.
    return m_portal ? Outcome::success() : m_x11.ungrab(id);
}

}  // namespace shell::gtk
