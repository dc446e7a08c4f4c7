#include "shell/gtk/status_notifier_item.h"

#include <libdbusmenu-glib/server.h>

#include <utility>

#include "shell/gtk/user_action.h"

namespace shell::gtk {

namespace {

constexpr const char* entry_key = "plovet-menu-entry";

// The item's id ends up in a D-Bus object path, which allows letters, digits and "_".
std::string indicator_id(std::size_t index)
{
    const char* program = g_get_prgname();
    std::string id = program && *program ? program : "plovet";
    for (char& c : id)
        if (!g_ascii_isalnum(c))
            c = '_';
    if (index > 0)
        id += "_" + std::to_string(index + 1);
    return id;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(std::size_t index, IconTheme icon, std::string tooltip,
                                       std::vector<StatusMenuItem> entries, StatusItems::MenuListener listener)
    : m_id(indicator_id(index)),
      m_icon(std::move(icon)),
      m_tooltip(std::move(tooltip)),
      m_entries(std::move(entries)),
      m_listener(std::move(listener))
{
}

std::string StatusNotifierItem::object_path() const
{
    return "/org/ayatana/NotificationItem/" + m_id;
}

Outcome StatusNotifierItem::build()
{
    m_menu = sink_widget(gtk_menu_new());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const StatusMenuItem& entry = m_entries[i];
        GtkWidget* widget = gtk_menu_item_new_with_label(entry.text.c_str());
        gtk_widget_set_sensitive(widget, entry.enabled);
        // Each widget knows its entry by its place, counted from 1 so that none is null.
        g_object_set_data(G_OBJECT(widget), entry_key, GSIZE_TO_POINTER(i + 1));
        g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menu.get()), widget);
    }
    gtk_widget_show_all(m_menu.get());

    m_indicator.reset(app_indicator_new_with_path(m_id.c_str(), m_icon.icon_name.c_str(),
                                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                  m_icon.path.empty() ? nullptr : m_icon.path.c_str()));
    if (!m_indicator)
        return Error{"cannot create the status item"};
    // The item protocol this library speaks has no tooltip: hosts show the title instead,
    // and the icon's description carries the same text for screen readers.
    app_indicator_set_icon_full(m_indicator.get(), m_icon.icon_name.c_str(), m_tooltip.c_str());
    app_indicator_set_title(m_indicator.get(), m_tooltip.c_str());
    app_indicator_set_menu(m_indicator.get(), GTK_MENU(m_menu.get()));
    app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
    watch_clicks();
    return Outcome::success();
}

// The status area sends the time of a click with the menu event, but the library
// activates the entry without it: each exported entry's event comes just before.
void StatusNotifierItem::watch_clicks()
{
    DbusmenuServer* raw_server = nullptr;
    g_object_get(m_indicator.get(), "dbus-menu-server", &raw_server, nullptr);
    GObjectPtr<DbusmenuServer> server(raw_server);
    if (!server)
        return;
    DbusmenuMenuitem* raw_root = nullptr;
    g_object_get(server.get(), DBUSMENU_SERVER_PROP_ROOT_NODE, &raw_root, nullptr);
    GObjectPtr<DbusmenuMenuitem> root(raw_root);
    if (!root)
        return;
    for (GList* child = dbusmenu_menuitem_get_children(root.get()); child; child = child->next)
        g_signal_connect(child->data, DBUSMENU_MENUITEM_SIGNAL_EVENT, G_CALLBACK(on_menu_event), this);
}

gboolean StatusNotifierItem::on_menu_event(DbusmenuMenuitem*, const gchar* name, GVariant*, guint timestamp,
                                           gpointer self)
{
    if (g_strcmp0(name, DBUSMENU_MENUITEM_EVENT_ACTIVATED) == 0)
        static_cast<StatusNotifierItem*>(self)->m_clicked_at = timestamp;
    return FALSE;  // the library goes on to activate the entry
}

Outcome StatusNotifierItem::rebuild()
{
    // A lost registration leaves the library holding a reference it never drops, and a
    // callback it still waits for holds another, so the last unref may never come or come
    // later. Its dispose releases the bus object, the name watch and the menu export, but
    // must run only once (it does not clear what it releases): run it now and keep our
    // reference, so the object is never disposed again.
    if (AppIndicator* old = m_indicator.release())
        g_object_run_dispose(G_OBJECT(old));
    m_menu.reset();
    return build();
}

void StatusNotifierItem::on_activate(GtkMenuItem* widget, gpointer self)
{
    auto* item = static_cast<StatusNotifierItem*>(self);
    const std::size_t place = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(widget), entry_key));
    // A status area that sends no time leaves 0: the window then takes the time of now.
    UserActionScope action({std::exchange(item->m_clicked_at, 0), {}});
    if (item->m_listener && place > 0 && place <= item->m_entries.size())
        item->m_listener(item->m_entries[place - 1].id);
}

}  // namespace shell::gtk
