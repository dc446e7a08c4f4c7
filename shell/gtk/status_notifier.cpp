#include "shell/gtk/status_notifier.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

namespace {

// The status area has no template images: a template is drawn in one neutral grey, the
// colour of symbolic icons, which reads on light and dark panels alike.
constexpr std::uint8_t template_grey = 0xBE;

constexpr const char* id_key = "plovet-menu-id";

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

std::vector<std::uint8_t> icon_pixels(const StatusItemSpec& request)
{
    std::vector<std::uint8_t> pixels(request.icon_rgba.begin(), request.icon_rgba.end());
    if (request.icon_as_template) {
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            pixels[i] = pixels[i + 1] = pixels[i + 2] = template_grey;
    }
    return pixels;
}

Outcome write_png(const StatusItemSpec& request, const std::string& path)
{
    std::vector<std::uint8_t> pixels = icon_pixels(request);
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                          request.icon_width, request.icon_height,
                                                          request.icon_width * 4, nullptr, nullptr));
    if (!pixbuf)
        return Error{"cannot make the status icon image"};
    GError* raw_error = nullptr;
    if (!gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", &raw_error, nullptr)) {
        GErrorPtr error(raw_error);
        return Error{"cannot write the status icon " + path + ": " +
                     (error ? error->message : "unknown error")};
    }
    return Outcome::success();
}

}  // namespace

struct StatusNotifierItems::Item {
    GObjectPtr<AppIndicator> indicator;
    GtkWidget* menu = nullptr;  // one reference of our own
    MenuListener listener;

    ~Item()
    {
        indicator.reset();
        if (menu) {
            gtk_widget_destroy(menu);
            g_object_unref(menu);
        }
    }

    static void on_activate(GtkMenuItem* widget, gpointer data)
    {
        auto* item = static_cast<Item*>(data);
        const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), id_key));
        if (item->listener && id)
            item->listener(id);
    }
};

StatusNotifierItems::StatusNotifierItems() = default;

StatusNotifierItems::~StatusNotifierItems()
{
    m_items.clear();
    for (const auto& file : m_icon_files)
        g_unlink(file.c_str());
    if (!m_icon_folder.empty())
        g_rmdir(m_icon_folder.c_str());
}

Result<std::string> StatusNotifierItems::icon_folder()
{
    if (!m_icon_folder.empty())
        return m_icon_folder;
    const char* base = g_get_user_runtime_dir();
    if (g_mkdir_with_parents(base, 0700) != 0)
        return Error{std::string("cannot create ") + base + ": " + std::strerror(errno)};
    GCharPtr pattern(g_build_filename(base, "plovet-status-XXXXXX", nullptr));
    if (!mkdtemp(pattern.get()))
        return Error{std::string("cannot create a folder for the status icon in ") + base + ": " +
                     std::strerror(errno)};
    m_icon_folder = pattern.get();
    return m_icon_folder;
}

Outcome StatusNotifierItems::create(const StatusItemSpec& request, MenuListener on_menu_event)
{
    if (request.icon_width <= 0 || request.icon_height <= 0 ||
        request.icon_rgba.size() != std::size_t(request.icon_width) * std::size_t(request.icon_height) * 4)
        return Error{"the status icon's bytes do not match its size"};
    // A StatusNotifierItem shows its menu on a click; there is no other click behaviour.
    if (!request.menu_on_left_click)
        return Error{"a status item without its menu on a click is not available here"};

    auto folder = icon_folder();
    if (!folder.ok())
        return folder.error();
    const std::string id = indicator_id(m_items.size());
    const std::string icon_name = id + "-icon";
    GCharPtr icon_path(g_build_filename(folder.value().c_str(), (icon_name + ".png").c_str(), nullptr));
    if (Outcome written = write_png(request, icon_path.get()); !written.ok())
        return written;
    m_icon_files.push_back(icon_path.get());

    auto item = std::make_unique<Item>();
    item->listener = std::move(on_menu_event);
    item->menu = gtk_menu_new();
    g_object_ref_sink(item->menu);
    for (const auto& entry : request.menu) {
        GtkWidget* widget = gtk_menu_item_new_with_label(entry.text.c_str());
        gtk_widget_set_sensitive(widget, entry.enabled);
        g_object_set_data_full(G_OBJECT(widget), id_key, g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(widget, "activate", G_CALLBACK(Item::on_activate), item.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(item->menu), widget);
    }
    gtk_widget_show_all(item->menu);

    item->indicator.reset(app_indicator_new_with_path(id.c_str(), icon_name.c_str(),
                                                      APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                      folder.value().c_str()));
    if (!item->indicator)
        return Error{"cannot create the status item"};
    // The item protocol this library speaks has no tooltip: hosts show the title instead,
    // and the icon's description carries the same text for screen readers.
    app_indicator_set_icon_full(item->indicator.get(), icon_name.c_str(), request.tooltip.c_str());
    app_indicator_set_title(item->indicator.get(), request.tooltip.c_str());
    app_indicator_set_menu(item->indicator.get(), GTK_MENU(item->menu));
    app_indicator_set_status(item->indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
    m_items.push_back(std::move(item));
    return Outcome::success();
}

}  // namespace shell::gtk
