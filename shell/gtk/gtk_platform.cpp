#include "shell/gtk/gtk_platform.h"

#include <gdk/gdkx.h>

#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/page_background.h"
#include "shell/gtk/session_ends.h"
#include "shell/gtk/user_action.h"
#include "shell/gtk/wayland_session.h"

namespace shell::gtk {

namespace {

ExtensionOpener& extension_opener()
{
    static ExtensionOpener opener;
    return opener;
}

std::string data_folder(const char* base, const std::string& identifier)
{
    GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
    return path.get();
}

// A top-level window with the options of the window table; placed by the system unless
// the options centre it.
GtkWidget* new_toplevel(const WindowSpec& options)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    use_page_background(GTK_WINDOW(window));
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    // The role carries the label onto the X window, where tests and tools can read it.
    gtk_window_set_role(GTK_WINDOW(window), options.label.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), int(options.width), int(options.height));
    gtk_window_set_resizable(GTK_WINDOW(window), options.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), options.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window), options.closable);
    gtk_window_set_accept_focus(GTK_WINDOW(window), options.focus);
    gtk_window_set_keep_above(GTK_WINDOW(window), options.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), options.skip_taskbar);
    if (options.center)
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GdkGeometry hints{};
    int mask = 0;
    if (options.min_width || options.min_height) {
        hints.min_width = int(options.min_width.value_or(0));
        hints.min_height = int(options.min_height.value_or(0));
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (options.max_width || options.max_height) {
        hints.max_width = int(options.max_width.value_or(G_MAXSHORT));
        hints.max_height = int(options.max_height.value_or(G_MAXSHORT));
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask)
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GdkWindowHints(mask));
    return window;
}

// Gives the window the time of the user's action being handled, so that the window manager
// lets it come to the front; an action that came without a time takes the server's time now.
// Gives the time to present with: GDK's own choice outside of a user's action.
guint32 carry_user_action(GtkWidget* window)
{
    UserAction* action = current_user_action();
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!action || !gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
        return GDK_CURRENT_TIME;
    if (!action->time)
        action->time = gdk_x11_get_server_time(gdk_window);
    if (!action->startup_id.empty()) {
        // Ends the launcher's startup notification once the window is mapped.
        gtk_window_set_startup_id(GTK_WINDOW(window), action->startup_id.c_str());
        action->startup_id.clear();
        take_startup_id();
    }
    gdk_x11_window_set_user_time(gdk_window, action->time);
    return action->time;
}

Error no_window(WindowId id)
{
    return Error{"there is no window " + std::to_string(id), ErrorKind::Invalid};
}

}  // namespace

void add_platform_extension(ExtensionOpener opener)
{
    extension_opener() = std::move(opener);
}

GtkPlatform::GtkPlatform() = default;
GtkPlatform::~GtkPlatform() = default;

Outcome GtkPlatform::open(const AppConfig& config, const std::string& launch_key,
                          PlatformEvents& events)
{
    const SessionEnvironment session = read_session_environment();
    prefer_xwayland(session);
    m_keys.set_session(session.wayland);
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"failed to initialise GTK: cannot open the display", ErrorKind::Absent};
    end_with_the_display();
    // Before WebKit or anything else of the process takes the shared connection.
    GObjectPtr<GDBusConnection> bus(session_bus());
    m_events = &events;

    const std::string& id = config.identity.identifier;
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_folder(g_get_user_data_dir(), id).c_str(),
        "base-cache-directory", data_folder(g_get_user_cache_dir(), id).c_str(), nullptr));
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_asset_scheme(context.get(), config.assets);
    m_views.open(events, launch_key, std::move(context));

    if (extension_opener()) {
        PLOVET_TRY_ASSIGN(m_extension, extension_opener()(*this));
    }
    return Outcome::success();
}

Result<WindowId> GtkPlatform::create_window(const WindowSpec& options)
{
    GtkWidget* window = new_toplevel(options);
    const WindowId id = m_views.add(options.label, options.url, window);
    // Hidden windows are realized too, so that every window exists on the display in
    // creation order and its page runs from the start.
    if (options.visible)
        gtk_widget_show(window);
    else
        gtk_widget_realize(window);
    return id;
}

Outcome GtkPlatform::show_window(WindowId id)
{
    GtkWidget* window = toplevel(id);
    if (!window)
        return no_window(id);
    const ViewGroup::View& view = *m_views.find(id);
    const bool was_hidden = !gtk_widget_get_visible(window);
    if (was_hidden && view.placement) {
        // Asked for before the map, the window manager places the frame there, so the window
        // does not move by its decoration on every round.
        gtk_window_move(GTK_WINDOW(window), view.placement->x, view.placement->y);
        gtk_window_resize(GTK_WINDOW(window), view.placement->width, view.placement->height);
    }
    carry_user_action(window);
    gtk_widget_show(window);
    // Maximised once the window manager has placed it, so that it keeps that place and size
    // to give back.
    if (was_hidden && view.hidden_maximised)
        g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* mapped, GdkEvent*, gpointer) {
                             g_signal_handlers_disconnect_by_data(mapped, GINT_TO_POINTER(1));
                             gtk_window_maximize(GTK_WINDOW(mapped));
                             return FALSE;
                         }),
                         GINT_TO_POINTER(1));
    return Outcome::success();
}

Outcome GtkPlatform::hide_window(WindowId id)
{
    GtkWidget* window = toplevel(id);
    if (!window)
        return no_window(id);
    if (gtk_widget_get_visible(window)) {
        ViewGroup::View& view = *m_views.find(id);
        view.hidden_maximised = gtk_window_is_maximized(GTK_WINDOW(window));
        if (!view.hidden_maximised) {
            ViewGroup::View::Placement placement;
            gtk_window_get_position(GTK_WINDOW(window), &placement.x, &placement.y);
            gtk_window_get_size(GTK_WINDOW(window), &placement.width, &placement.height);
            view.placement = placement;
        }
    }
    gtk_widget_hide(window);
    return Outcome::success();
}

Outcome GtkPlatform::focus_window(WindowId id)
{
    GtkWidget* window = toplevel(id);
    if (!window)
        return no_window(id);
    gtk_window_present_with_time(GTK_WINDOW(window), carry_user_action(window));
    return Outcome::success();
}

bool GtkPlatform::window_visible(WindowId id) const
{
    GtkWidget* window = toplevel(id);
    return window && gtk_widget_get_visible(window);
}

GtkWidget* GtkPlatform::toplevel(WindowId id) const
{
    const ViewGroup::View* view = m_views.find(id);
    return view ? view->window : nullptr;
}

int GtkPlatform::run_loop()
{
    if (!m_quit_requested)
        gtk_main();
    return m_exit_code;
}

void GtkPlatform::quit_loop(int exit_code)
{
    m_exit_code = exit_code;
    m_quit_requested = true;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void GtkPlatform::call_page_callback(WindowId id, std::uint32_t callback, const std::string& json)
{
    const ViewGroup::View* view = m_views.find(id);
    if (!view)
        return;
    std::string script = "window.__PLOVET__.runCallback(" + std::to_string(callback) + ", " + json + ")";
    webkit_web_view_evaluate_javascript(view->web_view, script.c_str(), gssize(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

Outcome GtkPlatform::open_uri(const std::string& uri)
{
    GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, out_error(error))) {
        return Error{"cannot open " + uri + ": " + error_text(error, "unknown error")};
    }
    return Outcome::success();
}

WebKitWebView* GtkPlatform::web_view(const std::string& label) const
{
    const ViewGroup::View* view = m_views.find(label);
    return view ? view->web_view : nullptr;
}

const ViewGroup::ContextMenuRecord* GtkPlatform::last_context_menu(const std::string& label) const
{
    const ViewGroup::View* view = m_views.find(label);
    return view ? &view->context_menu : nullptr;
}

}  // namespace shell::gtk
