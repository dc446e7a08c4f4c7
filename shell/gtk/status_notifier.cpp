#include "shell/gtk/status_notifier.h"

#include <algorithm>
#include <utility>

#include "shell/gtk/session_ends.h"
#include "shell/gtk/status_icon_theme.h"
#include "shell/gtk/status_notifier_item.h"

namespace shell::gtk {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

// How long an item has to register before the watcher is asked, and the longest wait
// between two builds; the wait doubles with every build the watcher did not list.
constexpr unsigned first_check_ms = 500;
constexpr unsigned longest_check_ms = 8000;
constexpr int most_rebuilds = 6;

}  // namespace

StatusNotifierItems::StatusNotifierItems() = default;

StatusNotifierItems::~StatusNotifierItems() = default;

Outcome StatusNotifierItems::create(const StatusItemSpec& request, MenuListener on_menu_event)
{
    if (request.icon_width <= 0 || request.icon_height <= 0 ||
        request.icon_rgba.size() != std::size_t(request.icon_width) * std::size_t(request.icon_height) * 4)
        return Error{"the status icon's bytes do not match its size", ErrorKind::Invalid};
    // A StatusNotifierItem shows its menu on a click; there is no other click behaviour.
    if (!request.menu_on_left_click)
        return Error{"a status item without its menu on a click is not available here", ErrorKind::Absent};

    PLOVET_TRY_ASSIGN(IconTheme icon, place_icon_theme(request, m_items.size()));

    // The bus is up before the library looks for it, and the check below needs it too.
    watch_the_watcher();

    auto item = std::make_unique<StatusNotifierItem>(m_items.size(), std::move(icon), request.tooltip, request.menu,
                                                     std::move(on_menu_event));
    PLOVET_TRY(item->build());
    m_items.push_back(std::move(item));
    m_rebuilds = 0;
    schedule_check(first_check_ms);
    return Outcome::success();
}

void StatusNotifierItems::watch_the_watcher()
{
    if (m_bus)
        return;
    // The library takes this same shared connection.
    m_bus.reset(session_bus());
    // Without a session bus no panel can show the item; the library says so itself.
    if (!m_bus)
        return;
    m_watch.reset(g_bus_watch_name_on_connection(m_bus.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 on_watcher_appeared, on_watcher_vanished, this, nullptr));
}

void StatusNotifierItems::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self)
{
    auto* items = static_cast<StatusNotifierItems*>(self);
    // A new or restarted watcher: the library registers again on its own, and the check
    // sees whether it did.
    items->m_rebuilds = 0;
    items->schedule_check(first_check_ms);
}

void StatusNotifierItems::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self)
{
    static_cast<StatusNotifierItems*>(self)->m_check_source.reset();
}

void StatusNotifierItems::schedule_check(unsigned delay_ms)
{
    if (!m_bus || m_items.empty())
        return;
    m_check_source.reset(g_timeout_add(delay_ms, on_check_due, this));
}

gboolean StatusNotifierItems::on_check_due(gpointer self)
{
    auto* items = static_cast<StatusNotifierItems*>(self);
    items->m_check_source.release();  // the source ends itself
    items->check_registrations();
    return G_SOURCE_REMOVE;
}

void StatusNotifierItems::check_registrations()
{
    g_dbus_connection_call(m_bus.get(), watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", watcher_name, "RegisteredStatusNotifierItems"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
                           m_pending_check.start(), on_listed, this);
}

void StatusNotifierItems::on_listed(GObject* bus, GAsyncResult* result, gpointer self)
{
    GError* raw_error = nullptr;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error));
    GErrorPtr error(raw_error);
    // Cancelled: a newer check runs, or the items are gone (and `self` with them).
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    auto* items = static_cast<StatusNotifierItems*>(self);
    items->m_pending_check.finished();
    // A watcher that cannot say what it lists gives nothing to act on.
    if (!reply)
        return;
    GVariant* raw_listed = nullptr;
    g_variant_get(reply.get(), "(v)", &raw_listed);
    GVariantPtr listed(raw_listed);
    if (g_variant_is_of_type(listed.get(), G_VARIANT_TYPE_STRING_ARRAY))
        items->on_registered_items(listed.get());
}

void StatusNotifierItems::on_registered_items(GVariant* listed)
{
    const std::string unique_name = g_dbus_connection_get_unique_name(m_bus.get());
    std::vector<std::string> entries;
    GVariantIter iter;
    g_variant_iter_init(&iter, listed);
    const gchar* entry = nullptr;
    while (g_variant_iter_next(&iter, "&s", &entry))
        entries.emplace_back(entry);

    bool rebuilt = false;
    for (auto& item : m_items) {
        const std::string path = item->object_path();
        const bool listed_here = std::ranges::any_of(
            entries, [&](const std::string& e) { return watcher_lists_item(e, unique_name, path); });
        if (listed_here || m_rebuilds >= most_rebuilds)
            continue;
        // A failed build leaves the item without an indicator until the next check.
        (void)item->rebuild();
        rebuilt = true;
    }
    if (!rebuilt)
        return;
    ++m_rebuilds;
    schedule_check(std::min(longest_check_ms, first_check_ms << m_rebuilds));
}

}  // namespace shell::gtk
