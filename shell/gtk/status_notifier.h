#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/status_items.h"

namespace shell::gtk {

class StatusNotifierItem;

// Status items as StatusNotifierItems through libayatana-appindicator, the menu exported
// over D-Bus. The icons live in an icon theme folder of the program's own in the user's
// cache folder, one fixed place that every start writes again (in the runtime folder, or
// nowhere, when the cache folder cannot be written). Without a
// StatusNotifierWatcher on the session bus the item waits and registers when one appears.
//
// The library can lose its registration for good: it watches the watcher's name and looks
// up the session bus in two separate asynchronous steps, and when the name's answer comes
// first it builds its watcher proxy without a connection and never registers. So after
// every build, and whenever a watcher appears, this class asks the watcher whether it lists
// the item, and builds the item again when it does not.
class StatusNotifierItems final : public StatusItems {
public:
    StatusNotifierItems();
    ~StatusNotifierItems() override;
    StatusNotifierItems(const StatusNotifierItems&) = delete;
    StatusNotifierItems& operator=(const StatusNotifierItems&) = delete;

    Outcome create(const StatusItemSpec& options, MenuListener on_menu_event) override;

private:
    void watch_the_watcher();
    void schedule_check(unsigned delay_ms);
    void check_registrations();
    void on_registered_items(GVariant* listed);

    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
    static gboolean on_check_due(gpointer self);
    static void on_listed(GObject* bus, GAsyncResult* result, gpointer self);

    // Let go in the reverse order: the timer, the check under way and the name watch first,
    // all of which point back here, then the items, then the bus they are on.
    GObjectPtr<GDBusConnection> m_bus;
    std::vector<std::unique_ptr<StatusNotifierItem>> m_items;
    BusNameWatch m_watch;
    PendingCall m_pending_check;
    SourceId m_check_source;
    // Builds in a row that the watcher did not list; bounds how often a watcher that never
    // lists anything makes the item flicker.
    int m_rebuilds = 0;
};

}  // namespace shell::gtk
