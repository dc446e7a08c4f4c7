// The four web views as one group: created related so that one web process serves them all,
// and created again, as a group, when that process ends.
#include <cstdio>

#include "shell/gtk/context_menu.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/gtk/page_background.h"
#include "shell/gtk/page_bridge.h"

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

void GtkPlatform::add_web_view(View& view, WebKitWebView* related)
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

void GtkPlatform::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* view = static_cast<View*>(data);
    if (event == WEBKIT_LOAD_COMMITTED)
        view->platform->m_events->page_reset(view->id);
}

gboolean GtkPlatform::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult* hit, gpointer data)
{
    auto* view = static_cast<View*>(data);
    view->context_menu.items = keep_text_items(menu, hit);
    ++view->context_menu.requests;
    return view->context_menu.items.empty();
}

const GtkPlatform::ContextMenuRecord* GtkPlatform::last_context_menu(const std::string& label) const
{
    for (const auto& view : m_views)
        if (view->label == label)
            return &view->context_menu;
    return nullptr;
}

void GtkPlatform::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    auto* view = static_cast<View*>(data);
    view->platform->m_events->page_reset(view->id);
    view->platform->web_process_ended();
}

void GtkPlatform::web_process_ended()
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
    m_rebuild.reset(g_idle_add(rebuild_views, this));
}

gboolean GtkPlatform::rebuild_views(gpointer data)
{
    // Reloading each view on its own would give each a web process of its own; a new group,
    // the first view first and the rest related to it, shares one again. The windows, their
    // visibility and the views' bridges stay as they were.
    auto& self = *static_cast<GtkPlatform*>(data);
    self.m_rebuild.release();
    for (auto& view : self.m_views)
        if (!view->window)
            return G_SOURCE_REMOVE;  // the program is ending
    for (auto& view : self.m_views) {
        self.m_events->page_reset(view->id);
        gtk_widget_destroy(GTK_WIDGET(view->web_view));
        self.add_web_view(*view, view == self.m_views.front() ? nullptr : self.m_views.front()->web_view);
        // The keys went to the old view; they go to its page again.
        gtk_widget_grab_focus(GTK_WIDGET(view->web_view));
    }
    return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
