#pragma once

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>

#include <cstddef>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/status_icon_theme.h"
#include "shell/result.h"
#include "shell/status_items.h"

namespace shell::gtk {

// One status item: a GTK menu that libayatana-appindicator exports over D-Bus, with the
// indicator that shows the icon. The item can be built again under the same id and object
// path when the watcher has lost it.
class StatusNotifierItem {
public:
    // The id is the program's name, numbered from the second item (`index` 1).
    StatusNotifierItem(std::size_t index, IconTheme icon, std::string tooltip, std::vector<StatusMenuItem> entries,
                       StatusItems::MenuListener listener);
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    Outcome build();
    // Takes the item off the bus and builds it anew under the same id and object path.
    Outcome rebuild();

    // Where the library exports the item on the bus.
    std::string object_path() const;

private:
    void watch_clicks();

    static gboolean on_menu_event(DbusmenuMenuitem*, const gchar* name, GVariant*, guint timestamp, gpointer self);
    static void on_activate(GtkMenuItem* widget, gpointer self);

    std::string m_id;
    IconTheme m_icon;
    std::string m_tooltip;
    std::vector<StatusMenuItem> m_entries;
    StatusItems::MenuListener m_listener;

    // The menu is declared before the indicator that shows it, so that the indicator goes first.
    OwnedWidgetPtr m_menu;
    GObjectPtr<AppIndicator> m_indicator;
    guint32 m_clicked_at = 0;  // the time of the click that the menu is handling
};

}  // namespace shell::gtk
