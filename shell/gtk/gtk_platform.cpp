#include "shell/gtk/gtk_platform.h"

#include <gdk/gdkx.h>

#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/page_background.h"
#include "shell/gtk/page_bridge.h"
#include "shell/gtk/session_ends.h"
#include "shell/gtk/user_action.h"
#include "shell/gtk/wayland_session.h"
#include "shell/page_request.h"

namespace shell::gtk {

namespace {

// The length of a script text in UTF-16 units, read without copying the text.
std::size_t page_text_length(JSCValue* text)
{
    GObjectPtr<JSCValue> measure(jsc_context_evaluate(jsc_value_get_context(text), "(text) => text.length", -1));
    GObjectPtr<JSCValue> length(jsc_value_function_call(measure.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
    return length && jsc_value_is_number(length.get()) ? std::size_t(jsc_value_to_double(length.get())) : 0;
}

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
GtkWidget* new_toplevel(const plovet::config::WindowSpec& options)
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

Outcome GtkPlatform::open(const plovet::config::AppConfig& config, const std::string& launch_key,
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
    m_launch_key = launch_key;
    m_events = &events;

    const std::string& id = config.identity.identifier;
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_folder(g_get_user_data_dir(), id).c_str(),
        "base-cache-directory", data_folder(g_get_user_cache_dir(), id).c_str(), nullptr));
    m_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_asset_scheme(m_context.get(), config.assets);

    // One settings object for every view, given at creation: changing the acceleration
    // policy of related views afterwards stalls their loads. Without compositing each
    // extra view costs a few MiB instead of a dozen.
    m_settings.reset(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(m_settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_access_clipboard(m_settings.get(), TRUE);
    webkit_settings_set_enable_developer_extras(m_settings.get(), FALSE);

    if (extension_opener()) {
        PLOVET_TRY_ASSIGN(m_extension, extension_opener()(*this));
    }
    return Outcome::success();
}

Result<WindowId> GtkPlatform::create_window(const plovet::config::WindowSpec& options)
{
    const WindowId id = m_views.size();
    auto view = std::make_unique<View>();
    view->platform = this;
    view->id = id;
    view->label = options.label;

    GCharPtr uri(g_strconcat(page_origin, options.url.c_str(), nullptr));
    view->uri = uri.get();
    add_content(*view);

    GtkWidget* window = new_toplevel(options);
    view->window = window;

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), view.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), view.get());
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<View*>(data)->window = nullptr;
                     }),
                     view.get());

    add_web_view(*view, m_views.empty() ? nullptr : m_views.front()->web_view);
    m_views.push_back(std::move(view));
    // Hidden windows are realized too, so that every window exists on the display in
    // creation order and its page runs from the start.
    if (options.visible)
        gtk_widget_show(window);
    else
        gtk_widget_realize(window);
    return id;
}

void GtkPlatform::add_content(View& view)
{
    // Each view has a content manager of its own so that its bridge can carry its own label.
    // It outlives the view's web views: a rebuilt view takes the same one.
    view.content.reset(webkit_user_content_manager_new());
    const char* allowed[] = {"plovet://*/*", nullptr};
    UserScriptPtr bridge(webkit_user_script_new(
        page_bridge_script(view.label, m_launch_key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr));
    webkit_user_content_manager_add_script(view.content.get(), bridge.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(
        view.content.get(), bridge_message_handler, nullptr);
    g_signal_connect(view.content.get(), "script-message-with-reply-received::plovet",
                     G_CALLBACK(on_page_message), &view);
}

gboolean GtkPlatform::on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<View*>(data);
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    view->platform->m_events->window_event(view->id, event);
    return event.close_cancelled;
}

gboolean GtkPlatform::on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<View*>(data);
    WindowEvent event{WindowEvent::Kind::Focused};
    view->platform->m_events->window_event(view->id, event);
    return FALSE;
}

gboolean GtkPlatform::on_page_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data)
{
    auto* view = static_cast<View*>(data);
    view->platform->page_message(view->id, message, reply);
    return TRUE;
}

Outcome GtkPlatform::show_window(WindowId id)
{
    GtkWidget* window = toplevel(id);
    if (!window)
        return no_window(id);
    const View& view = *m_views[id];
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
        View& view = *m_views[id];
        view.hidden_maximised = gtk_window_is_maximized(GTK_WINDOW(window));
        if (!view.hidden_maximised) {
            View::Placement placement;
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
    return id < m_views.size() ? m_views[id]->window : nullptr;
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
    if (id >= m_views.size())
        return;
    std::string script = "window.__PLOVET__.runCallback(" + std::to_string(callback) + ", " + json + ")";
    webkit_web_view_evaluate_javascript(m_views[id]->web_view, script.c_str(), gssize(script.size()),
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
    for (const auto& view : m_views)
        if (view->label == label)
            return view->web_view;
    return nullptr;
}

void GtkPlatform::page_message(WindowId id, JSCValue* message, WebKitScriptMessageReply* reply)
{
    WebKitWebView* web_view = m_views[id]->web_view;
    const bool own_page = is_own_page(webkit_web_view_get_uri(web_view));

    // The bridge sends each call as one JSON text, so its size is known before anything
    // parses it; a message of any other shape is answered too, with a refusal.
    Result<PageRequest> request = Error{"Page call refused: the message is not JSON text", ErrorKind::Invalid};
    if (jsc_value_is_string(message)) {
        // Each character is at least one byte of UTF-8: a text longer than the limit is
        // refused before it is copied out of the script engine.
        const std::size_t length = page_text_length(message);
        if (length > page_request_size_limit) {
            request = oversized_page_request();
        } else {
            // Copied out with its length: a NUL inside the text does not end it here.
            GBytesPtr text(jsc_value_to_string_as_bytes(message));
            request = parse_page_request(bytes_view(text.get()));
        }
    }

    // Every call is answered before this handler returns; the responder holds its own
    // references all the same, so they are let go however it ends.
    auto respond = [reply = ScriptReplyPtr(webkit_script_message_reply_ref(reply)),
                    context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))))](
                       CommandReply answer) {
        // The reply crosses to the web process as text: a value handed across by WebKit
        // loses its objects' key order. The body is compact JSON already.
        const std::string wrapped =
            answer.ok ? "{\"ok\":true,\"value\":" + answer.body + "}"
                      : nlohmann::json{{"ok", false}, {"error", answer.body}}.dump();
        GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), wrapped.c_str()));
        webkit_script_message_reply_return_value(reply.get(), value.get());
    };
    if (!request.ok()) {
        respond(CommandReply::error(request.error().text));
        return;
    }
    PageRequest& parts = request.value();
    CommandCall call(parts.name, std::move(parts.args), m_views[id]->label, std::move(respond));
    m_events->page_call(id, parts.key, own_page, call);
    if (!call.answered())
        call.respond(CommandReply::error("Command " + parts.name + " was not answered"));
}

}  // namespace shell::gtk
