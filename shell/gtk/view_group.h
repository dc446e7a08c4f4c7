#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/platform.h"

namespace shell::gtk {

// The program's web views as one group, one a window: created related so that one web
// process serves them all, and created again, as a group, when that process ends. The group
// tells the platform's events what happens to its windows and pages.
class ViewGroup {
public:
    // What the last right click in a window's page showed, for the test host.
    struct ContextMenuRecord {
        unsigned requests = 0;
        std::vector<std::string> items;  // empty: no menu was shown
    };

    struct View {
        ViewGroup* group = nullptr;
        WindowId id = 0;
        std::string label;
        std::string uri;
        GtkWidget* window = nullptr;  // owned by GTK as a toplevel; null once destroyed
        WebKitWebView* web_view = nullptr;  // owned by its window once added to it
        GObjectPtr<WebKitUserContentManager> content;
        ContextMenuRecord context_menu;
        // Where the window was and how large when it was last hidden, in the window
        // manager's frame position and the content size: shown again, it comes back there.
        struct Placement {
            int x = 0, y = 0, width = 0, height = 0;
        };
        std::optional<Placement> placement;
        // Hidden while maximised: shown maximised again (over `placement`, the size it had
        // before, if any), since the window manager drops the state of a hidden window.
        bool hidden_maximised = false;
    };

    ViewGroup() = default;
    ViewGroup(const ViewGroup&) = delete;
    ViewGroup& operator=(const ViewGroup&) = delete;

    // Every view is made in `context`, with the bridge that carries `launch_key`.
    void open(PlatformEvents& events, const std::string& launch_key, GObjectPtr<WebKitWebContext> context);

    // Puts a view loading `url` of the program's own scheme into `window`, a new toplevel of
    // the window `label`; gives the window's number, counted from 0.
    WindowId add(const std::string& label, const std::string& url, GtkWidget* window);

    // Null for a window the group does not have.
    View* find(WindowId id);
    const View* find(WindowId id) const;
    const View* find(const std::string& label) const;

private:
    // Gives the view its content manager, with the bridge for its window's page.
    void add_content(View& view);
    // Gives the view a new web view loading its page: the first view's web view opens the
    // web process, every other one shares it (`related` is the first view's).
    void add_web_view(View& view, WebKitWebView* related);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer view);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer view);
    static gboolean on_page_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer view);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer view);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer view);
    // All views share one web process: when it ends, the group is built again.
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer view);
    void web_process_ended();
    static gboolean on_rebuild(gpointer group);
    void rebuild();

    PlatformEvents* m_events = nullptr;
    std::string m_launch_key;
    GObjectPtr<WebKitWebContext> m_context;
    GObjectPtr<WebKitSettings> m_settings;
    std::vector<std::unique_ptr<View>> m_views;
    std::vector<std::int64_t> m_rebuilds;  // monotonic times of the recent rebuilds
    SourceId m_rebuild;                    // a rebuild waiting for the main loop
    bool m_rebuilds_given_up = false;
};

}  // namespace shell::gtk
