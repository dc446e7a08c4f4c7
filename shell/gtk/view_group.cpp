#include "shell/gtk/view_group.h"

#include <cstdio>

#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/context_menu.h"
#include "shell/gtk/page_background.h"
#include "shell/gtk/page_bridge.h"
#include "shell/gtk/page_message.h"

namespace shell::gtk {

namespace {

// A page that brings the web process down at every load must not be rebuilt for ever.
constexpr std::size_t rebuild_limit = 3;
constexpr std::int64_t rebuild_period_us = 60 * G_USEC_PER_SEC;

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

}  // namespace

void ViewGroup::open(PlatformEvents& events, const std::string& launch_key, GObjectPtr<WebKitWebContext> context)
{
    m_events = &events;
    m_launch_key = launch_key;
    m_context = std::move(context);
    // One settings object for every view, given at creation: changing the acceleration
    // policy of related views afterwards stalls their loads. Without compositing each
    // extra view costs a few MiB instead of a dozen.
    m_settings.reset(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(m_settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_access_clipboard(m_settings.get(), TRUE);
    webkit_settings_set_enable_developer_extras(m_settings.get(), FALSE);
}

WindowId ViewGroup::add(const std::string& label, const std::string& url, GtkWidget* window)
{
    const WindowId id = m_views.size();
    auto view = std::make_unique<View>();
    view->group = this;
    view->id = id;
    view->label = label;

    GCharPtr uri(g_strconcat(page_origin, url.c_str(), nullptr));
    view->uri = uri.get();
    add_content(*view);

    view->window = window;
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), view.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), view.get());
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<View*>(data)->window = nullptr;
                     }),
                     view.get());

    add_web_view(*view, m_views.empty() ? nullptr : m_views.front()->web_view);
    m_views.push_back(std::move(view));
    return id;
}

ViewGroup::View* ViewGroup::find(WindowId id)
{
    return id < m_views.size() ? m_views[id].get() : nullptr;
}

const ViewGroup::View* ViewGroup::find(WindowId id) const
{
    return id < m_views.size() ? m_views[id].get() : nullptr;
}

const ViewGroup::View* ViewGroup::find(const std::string& label) const
{
    for (const auto& view : m_views)
        if (view->label == label)
            return view.get();
    return nullptr;
}

void ViewGroup::add_content(View& view)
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

void ViewGroup::add_web_view(View& view, WebKitWebView* related)
{
    if (related) {
        view.web_view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", view.content.get(),
            "settings", m_settings.get(), nullptr));
    } else {
        view.web_view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "user-content-manager",
            view.content.get(), "settings", m_settings.get(), nullptr));
    }
    use_page_background(view.web_view);
    g_signal_connect(view.web_view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view.web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &view);
    g_signal_connect(view.web_view, "load-changed", G_CALLBACK(on_load_changed), &view);
    g_signal_connect(view.web_view, "context-menu", G_CALLBACK(on_context_menu), &view);
    gtk_container_add(GTK_CONTAINER(view.window), GTK_WIDGET(view.web_view));
    webkit_web_view_load_uri(view.web_view, view.uri.c_str());
    gtk_widget_show(GTK_WIDGET(view.web_view));
}

gboolean ViewGroup::on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<View*>(data);
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    view->group->m_events->window_event(view->id, event);
    return event.close_cancelled;
}

gboolean ViewGroup::on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<View*>(data);
    WindowEvent event{WindowEvent::Kind::Focused};
    view->group->m_events->window_event(view->id, event);
    return FALSE;
}

gboolean ViewGroup::on_page_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer data)
{
    auto* view = static_cast<View*>(data);
    answer_page_message(*view->group->m_events, view->id, view->label, view->web_view, message, reply);
    return TRUE;
}

void ViewGroup::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* view = static_cast<View*>(data);
    if (event == WEBKIT_LOAD_COMMITTED)
        view->group->m_events->page_reset(view->id);
}

gboolean ViewGroup::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult* hit, gpointer data)
{
    auto* view = static_cast<View*>(data);
    view->context_menu.items = keep_text_items(menu, hit);
    ++view->context_menu.requests;
    return view->context_menu.items.empty();
}

void ViewGroup::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    auto* view = static_cast<View*>(data);
    view->group->m_events->page_reset(view->id);
    view->group->web_process_ended();
}

void ViewGroup::web_process_ended()
{
    // Every view of the group reports the same end; the group is built again once.
    if (m_rebuild || m_rebuilds_given_up)
        return;
    const std::int64_t now = g_get_monotonic_time();
    std::erase_if(m_rebuilds, [&](std::int64_t at) { return now - at > rebuild_period_us; });
    if (m_rebuilds.size() >= rebuild_limit) {
        m_rebuilds_given_up = true;
        std::fprintf(stderr,
                     "Plovet: the web process ended %zu times within a minute; the pages are left as they are\n",
                     rebuild_limit + 1);
        return;
    }
    m_rebuilds.push_back(now);
    m_rebuild.reset(g_idle_add(on_rebuild, this));
}

gboolean ViewGroup::on_rebuild(gpointer data)
{
    auto& group = *static_cast<ViewGroup*>(data);
    group.m_rebuild.release();
    group.rebuild();
    return G_SOURCE_REMOVE;
}

void ViewGroup::rebuild()
{
    // Reloading each view on its own would give each a web process of its own; a new group,
    // the first view first and the rest related to it, shares one again. The windows, their
    // visibility and the views' bridges stay as they were.
    for (auto& view : m_views)
        if (!view->window)
            return;  // the program is ending
    for (auto& view : m_views) {
        m_events->page_reset(view->id);
        gtk_widget_destroy(GTK_WIDGET(view->web_view));
        add_web_view(*view, view == m_views.front() ? nullptr : m_views.front()->web_view);
        // The keys went to the old view; they go to its page again.
        gtk_widget_grab_focus(GTK_WIDGET(view->web_view));
    }
}

}  // namespace shell::gtk
