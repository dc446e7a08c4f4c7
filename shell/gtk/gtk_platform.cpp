#include "shell/gtk/gtk_platform.h"

#include <cstring>

#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/page_bridge.h"
#include "shell/gtk/script_channel.h"
#include "shell/logic/page_message.h"

namespace shell::gtk {

namespace {

std::string& script_channel_path()
{
    static std::string path;
    return path;
}

std::string data_folder(const char* base, const std::string& identifier)
{
    GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
    return path.get();
}

bool is_own_page(const char* uri)
{
    return uri && std::strncmp(uri, page_origin, std::strlen(page_origin)) == 0;
}

// Pages stay on the program's own scheme: links elsewhere and new windows are refused.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!is_own_page(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// All windows share one web process; if it dies every page reloads.
void reload_after_crash(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer)
{
    webkit_web_view_reload(view);
}

// A top-level window with the options of the window table; placed by the system unless
// the options centre it.
GtkWidget* new_toplevel(const plovet::config::WindowSpec& options)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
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

}  // namespace

void enable_script_channel(std::string socket_path)
{
    script_channel_path() = std::move(socket_path);
}

GtkPlatform::GtkPlatform() = default;
GtkPlatform::~GtkPlatform() = default;

Outcome GtkPlatform::open(const plovet::config::AppConfig& config, const std::string& launch_key,
                          PlatformEvents& events)
{
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"failed to initialise GTK: cannot open the display"};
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

    if (!script_channel_path().empty()) {
        m_channel = std::make_unique<ScriptChannel>(*this);
        if (Outcome listening = m_channel->listen(script_channel_path()); !listening.ok())
            return listening.error();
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

    add_web_view(*view, options);

    GtkWidget* window = new_toplevel(options);
    view->window = window;
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->web_view));

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), view.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), view.get());
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<View*>(data)->window = nullptr;
                     }),
                     view.get());

    m_views.push_back(std::move(view));
    WebKitWebView* web_view = m_views.back()->web_view;
    GCharPtr uri(g_strconcat(page_origin, options.url.c_str(), nullptr));
    webkit_web_view_load_uri(web_view, uri.get());
    gtk_widget_show(GTK_WIDGET(web_view));
    // Hidden windows are realized too, so that every window exists on the display in
    // creation order and its page runs from the start.
    if (options.visible)
        gtk_widget_show(window);
    else
        gtk_widget_realize(window);
    return id;
}

void GtkPlatform::add_web_view(View& view, const plovet::config::WindowSpec& options)
{
    // Each view has a content manager of its own so that its bridge can carry its own label;
    // the first view's web process is shared by the rest through related-view.
    view.content.reset(webkit_user_content_manager_new());
    const char* allowed[] = {"plovet://*/*", nullptr};
    WebKitUserScript* bridge = webkit_user_script_new(
        page_bridge_script(options.label, m_launch_key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(view.content.get(), bridge);
    webkit_user_script_unref(bridge);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        view.content.get(), bridge_message_handler, nullptr);
    g_signal_connect(view.content.get(), "script-message-with-reply-received::plovet",
                     G_CALLBACK(on_page_message), &view);
    if (!m_views.empty()) {
        view.web_view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "related-view", m_views.front()->web_view,
            "user-content-manager", view.content.get(), "settings", m_settings.get(), nullptr));
    } else {
        view.web_view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "user-content-manager",
            view.content.get(), "settings", m_settings.get(), nullptr));
    }
    g_signal_connect(view.web_view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view.web_view, "web-process-terminated", G_CALLBACK(reload_after_crash),
                     nullptr);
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

bool GtkPlatform::show_window(WindowId id)
{
    GtkWidget* window = toplevel(id);
    if (window)
        gtk_widget_show(window);
    return window != nullptr;
}

bool GtkPlatform::hide_window(WindowId id)
{
    GtkWidget* window = toplevel(id);
    if (window)
        gtk_widget_hide(window);
    return window != nullptr;
}

bool GtkPlatform::focus_window(WindowId id)
{
    GtkWidget* window = toplevel(id);
    if (window)
        gtk_window_present(GTK_WINDOW(window));
    return window != nullptr;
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
    GError* raw_error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw_error)) {
        GErrorPtr error(raw_error);
        return Error{"cannot open " + uri + ": " + (error ? error->message : "unknown error")};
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

    PageMessage request;
    if (jsc_value_is_object(message)) {
        GCharPtr text(jsc_value_to_json(message, 0));
        if (text)
            request = read_page_message(text.get());
    }

    // The reply may come after this handler returns; it holds its own references.
    webkit_script_message_reply_ref(reply);
    JSCContext* context = jsc_value_get_context(message);
    g_object_ref(context);
    CommandCall call(request.name, std::move(request.args), m_views[id]->label, [reply, context](CommandReply answer) {
        // The reply crosses to the web process as text: a value handed across by WebKit
        // loses its objects' key order. The body is compact JSON already.
        const std::string wrapped =
            answer.ok ? "{\"ok\":true,\"value\":" + answer.body + "}"
                      : nlohmann::json{{"ok", false}, {"error", answer.body}}.dump();
        GObjectPtr<JSCValue> value(jsc_value_new_string(context, wrapped.c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
    m_events->page_call(id, request.key, own_page, call);
    if (!call.answered())
        call.respond(CommandReply::error("Command " + request.name + " was not answered"));
}

}  // namespace shell::gtk
