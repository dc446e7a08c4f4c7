#include "shell/gtk/status_notifier.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "shell/gtk/session_ends.h"
#include "shell/gtk/user_action.h"
#include "base/atomic_file.h"
#include "base/print.h"
#include "base/system_error.h"

namespace shell::gtk {

namespace {

// Panels that draw an icon as it is get the symbolic icon's own fill, or the pixel icon:
// both in the grey of symbolic icons, which reads on light and dark panels alike.
constexpr std::uint8_t template_grey = 0xBE;

constexpr const char* id_key = "plovet-menu-id";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

// How long an item has to register before the watcher is asked, and the longest wait
// between two builds; the wait doubles with every build the watcher did not list.
constexpr unsigned first_check_ms = 500;
constexpr unsigned longest_check_ms = 8000;
constexpr int most_rebuilds = 6;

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

std::string text_of(GError* error)
{
    return error && error->message ? error->message : "unknown error";
}

// A panel reading a file while another start writes it sees the old or the new bytes, never
// half of them. Gives 0 or the errno of the step that failed.
int write_file(const std::string& path, std::string_view bytes)
{
    return write_file_atomically(path, bytes, {.mode = 0644, .umask = Umask::Ignored}).error;
}

Result<std::string> encode_png(const StatusItemSpec& request)
{
    std::vector<std::uint8_t> pixels(request.icon_rgba.begin(), request.icon_rgba.end());
    if (request.icon_as_template) {
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            pixels[i] = pixels[i + 1] = pixels[i + 2] = template_grey;
    }
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                          request.icon_width, request.icon_height,
                                                          request.icon_width * 4, nullptr, nullptr));
    if (!pixbuf)
        return Error{"cannot make the status icon image"};
    gchar* raw_png = nullptr;
    gsize png_size = 0;
    GError* raw_error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &raw_png, &png_size, "png", &raw_error, nullptr)) {
        GErrorPtr error(raw_error);
        return Error{"cannot encode the status icon: " + text_of(error.get())};
    }
    GCharPtr png(raw_png);
    return std::string(png.get(), png_size);
}

struct IconTheme {
    std::string path;       // the item's IconThemePath; empty for an item without icon files
    std::string icon_name;  // the item's IconName
};

// The icon's name in the theme: the symbolic one for a template icon.
std::string icon_name_of(const StatusItemSpec& request, std::size_t index)
{
    std::string base = (request.app_name.empty() ? "plovet" : request.app_name) + "-status";
    if (index > 0)
        base += "-" + std::to_string(index + 1);
    return request.icon_as_template ? base + "-symbolic" : base;
}

// An icon theme folder with the hicolor layout that panels search, at `theme`: the symbolic
// SVG for panels that recolour it, and a PNG of the same shape under the plain name for
// panels asked for regular icons. Gives 0 or the errno of what failed.
int write_icon_theme(const StatusItemSpec& request, std::size_t index, const std::string& png,
                     const std::string& theme)
{
    const std::string app = request.app_name.empty() ? "plovet" : request.app_name;
    std::string base = app + "-status";
    if (index > 0)
        base += "-" + std::to_string(index + 1);
    const std::string size = std::to_string(request.icon_width) + "x" + std::to_string(request.icon_height);

    const std::string hicolor = theme + "/hicolor";
    const std::string folder = hicolor + "/" + size + "/status";
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return errno;

    // Most panels take the theme's index from the system's hicolor theme; this one serves
    // those that find none.
    const std::string index_theme = "[Icon Theme]\nName=Hicolor\nComment=" + app +
                                    " status icons\nDirectories=" + size + "/status\n\n[" + size +
                                    "/status]\nSize=" + std::to_string(request.icon_width) +
                                    "\nContext=Status\nType=Fixed\n";
    if (int error = write_file(hicolor + "/index.theme", index_theme))
        return error;
    if (int error = write_file(folder + "/" + base + ".png", png))
        return error;
    if (!request.icon_as_template)
        return 0;
    const std::string svg = symbolic_icon_svg(request.icon_rgba, request.icon_width, request.icon_height);
    return write_file(folder + "/" + base + "-symbolic.svg", svg);
}

// The icon files go to $XDG_CACHE_HOME/<app>/icons, one fixed place that every start writes
// again. Where that cannot be written (a read-only or full cache folder) they go to the
// session's runtime folder, and failing that the item goes without icon files: it is only
// the tray's icon, no reason not to run. Either way one line says why.
Result<IconTheme> place_icon_theme(const StatusItemSpec& request, std::size_t index)
{
    PLOVET_TRY_ASSIGN(const std::string png, encode_png(request));
    const std::string app = request.app_name.empty() ? "plovet" : request.app_name;
    const std::string name = icon_name_of(request, index);

    const std::string cache_theme = std::string(g_get_user_cache_dir()) + "/" + app + "/icons";
    const int cache_error = write_icon_theme(request, index, png, cache_theme);
    if (cache_error == 0)
        return IconTheme{cache_theme, name};

    std::string line = "Plovet: cannot write the status icon in " + cache_theme + ": " + system_error_text(cache_error);
    IconTheme theme{{}, name};
    // Not g_get_user_runtime_dir(): without XDG_RUNTIME_DIR it gives the cache folder again.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const std::string runtime_theme = std::string(runtime) + "/" + app + "/icons";
        if (int error = write_icon_theme(request, index, png, runtime_theme); error == 0) {
            theme.path = runtime_theme;
            line += "; using " + runtime_theme + " instead";
        } else {
            line += "; nor in " + runtime_theme + ": " + system_error_text(error) + "; the status item has no icon file";
        }
    } else {
        line += "; the status item has no icon file";
    }
    print_stderr(line + "\n");
    return theme;
}

// Where the library exports an item of this id on the bus.
std::string object_path_of(const std::string& id)
{
    return "/org/ayatana/NotificationItem/" + id;
}

}  // namespace

struct StatusNotifierItems::Item {
    std::string id;
    IconTheme icon;
    std::string tooltip;
    std::vector<StatusMenuItem> entries;
    MenuListener listener;

    GObjectPtr<AppIndicator> indicator;
    GtkWidget* menu = nullptr;  // one reference of our own
    guint32 clicked_at = 0;     // the time of the click that the menu is handling

    ~Item()
    {
        indicator.reset();
        drop_menu();
    }

    Outcome build()
    {
        menu = gtk_menu_new();
        g_object_ref_sink(menu);
        for (const auto& entry : entries) {
            GtkWidget* widget = gtk_menu_item_new_with_label(entry.text.c_str());
            gtk_widget_set_sensitive(widget, entry.enabled);
            g_object_set_data_full(G_OBJECT(widget), id_key, g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
        }
        gtk_widget_show_all(menu);

        indicator.reset(app_indicator_new_with_path(id.c_str(), icon.icon_name.c_str(),
                                                    APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                    icon.path.empty() ? nullptr : icon.path.c_str()));
        if (!indicator)
            return Error{"cannot create the status item"};
        // The item protocol this library speaks has no tooltip: hosts show the title instead,
        // and the icon's description carries the same text for screen readers.
        app_indicator_set_icon_full(indicator.get(), icon.icon_name.c_str(), tooltip.c_str());
        app_indicator_set_title(indicator.get(), tooltip.c_str());
        app_indicator_set_menu(indicator.get(), GTK_MENU(menu));
        app_indicator_set_status(indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
        watch_clicks();
        return Outcome::success();
    }

    // The status area sends the time of a click with the menu event, but the library
    // activates the entry without it: each exported entry's event comes just before.
    void watch_clicks()
    {
        DbusmenuServer* server = nullptr;
        g_object_get(indicator.get(), "dbus-menu-server", &server, nullptr);
        if (!server)
            return;
        DbusmenuMenuitem* root = nullptr;
        g_object_get(server, DBUSMENU_SERVER_PROP_ROOT_NODE, &root, nullptr);
        g_object_unref(server);
        if (!root)
            return;
        for (GList* child = dbusmenu_menuitem_get_children(root); child; child = child->next)
            g_signal_connect(child->data, DBUSMENU_MENUITEM_SIGNAL_EVENT, G_CALLBACK(on_menu_event), this);
        g_object_unref(root);
    }

    static gboolean on_menu_event(DbusmenuMenuitem*, const gchar* name, GVariant*, guint timestamp, gpointer data)
    {
        if (g_strcmp0(name, DBUSMENU_MENUITEM_EVENT_ACTIVATED) == 0)
            static_cast<Item*>(data)->clicked_at = timestamp;
        return FALSE;  // the library goes on to activate the entry
    }

    // Takes the item off the bus and builds it anew under the same id and object path.
    Outcome rebuild()
    {
        // A lost registration leaves the library holding a reference it never drops, and a
        // callback it still waits for holds another, so the last unref may never come or come
        // later. Its dispose releases the bus object, the name watch and the menu export, but
        // must run only once (it does not clear what it releases): run it now and keep our
        // reference, so the object is never disposed again.
        if (AppIndicator* old = indicator.release())
            g_object_run_dispose(G_OBJECT(old));
        drop_menu();
        return build();
    }

    void drop_menu()
    {
        if (menu) {
            gtk_widget_destroy(menu);
            g_object_unref(menu);
            menu = nullptr;
        }
    }

    static void on_activate(GtkMenuItem* widget, gpointer data)
    {
        auto* item = static_cast<Item*>(data);
        const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), id_key));
        // A status area that sends no time leaves 0: the window then takes the time of now.
        UserActionScope action({std::exchange(item->clicked_at, 0), {}});
        if (item->listener && id)
            item->listener(id);
    }
};

StatusNotifierItems::StatusNotifierItems() = default;

StatusNotifierItems::~StatusNotifierItems()
{
    if (m_check_source)
        g_source_remove(m_check_source);
    if (m_pending_check)
        g_cancellable_cancel(m_pending_check.get());
    if (m_watch)
        g_bus_unwatch_name(m_watch);
    m_items.clear();
}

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

    auto item = std::make_unique<Item>();
    item->id = indicator_id(m_items.size());
    item->icon = std::move(icon);
    item->tooltip = request.tooltip;
    item->entries = request.menu;
    item->listener = std::move(on_menu_event);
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
    m_watch = g_bus_watch_name_on_connection(m_bus.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                             on_watcher_appeared, on_watcher_vanished, this, nullptr);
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
    auto* items = static_cast<StatusNotifierItems*>(self);
    if (items->m_check_source) {
        g_source_remove(items->m_check_source);
        items->m_check_source = 0;
    }
}

void StatusNotifierItems::schedule_check(unsigned delay_ms)
{
    if (!m_bus || m_items.empty())
        return;
    if (m_check_source)
        g_source_remove(m_check_source);
    m_check_source = g_timeout_add(delay_ms, on_check_due, this);
}

gboolean StatusNotifierItems::on_check_due(gpointer self)
{
    auto* items = static_cast<StatusNotifierItems*>(self);
    items->m_check_source = 0;
    items->check_registrations();
    return G_SOURCE_REMOVE;
}

void StatusNotifierItems::check_registrations()
{
    if (m_pending_check)
        g_cancellable_cancel(m_pending_check.get());
    m_pending_check.reset(g_cancellable_new());
    g_dbus_connection_call(m_bus.get(), watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", watcher_name, "RegisteredStatusNotifierItems"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
                           m_pending_check.get(), on_listed, this);
}

void StatusNotifierItems::on_listed(GObject* bus, GAsyncResult* result, gpointer self)
{
    GError* raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error);
    GErrorPtr error(raw_error);
    // Cancelled: a newer check runs, or the items are gone (and `self` with them).
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    auto* items = static_cast<StatusNotifierItems*>(self);
    items->m_pending_check.reset();
    // A watcher that cannot say what it lists gives nothing to act on.
    if (!reply)
        return;
    GVariant* listed = nullptr;
    g_variant_get(reply, "(v)", &listed);
    g_variant_unref(reply);
    if (g_variant_is_of_type(listed, G_VARIANT_TYPE_STRING_ARRAY))
        items->on_registered_items(listed);
    g_variant_unref(listed);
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
        const bool listed_here = std::ranges::any_of(
            entries, [&](const std::string& e) { return watcher_lists_item(e, unique_name, object_path_of(item->id)); });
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
