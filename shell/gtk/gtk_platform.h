#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/file_manager1.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/status_notifier.h"
#include "shell/gtk/x11_displays.h"
#include "shell/gtk/portal_key_grabs.h"
#include "shell/platform.h"

namespace shell::gtk {

class GtkPlatform;

// Something a host program adds to the platform, such as the test host's script channel.
// It lives as long as the platform.
class PlatformExtension {
public:
    virtual ~PlatformExtension() = default;
};

// Opens an extension at the end of GtkPlatform::open, once the web context is there; an
// error fails the opening.
using ExtensionOpener = std::function<Result<std::unique_ptr<PlatformExtension>>(GtkPlatform&)>;

// The program's platform: one GtkWindow with one WebKitWebView per window of the
// configuration, all views in one web context and one web process.
class GtkPlatform final : public Platform {
public:
    GtkPlatform();
    ~GtkPlatform() override;

    Outcome open(const plovet::config::AppConfig& config, const std::string& launch_key,
                 PlatformEvents& events) override;
    Result<WindowId> create_window(const plovet::config::WindowSpec& options) override;
    Outcome show_window(WindowId window) override;
    Outcome hide_window(WindowId window) override;
    Outcome focus_window(WindowId window) override;
    bool window_visible(WindowId window) const override;
    KeyGrabs& key_grabs() override { return m_keys; }
    Displays& displays() override { return m_displays; }
    StatusItems& status_items() override { return m_status; }
    FileManager& file_manager() override { return m_files; }
    void call_page_callback(WindowId window, std::uint32_t callback, const std::string& json) override;
    Outcome open_uri(const std::string& uri) override;
    int run_loop() override;
    void quit_loop(int exit_code) override;

    // Raises an event for the pages, as the native side would.
    void emit_native_event(const std::string& event, const nlohmann::json& payload)
    {
        m_events->native_event(event, payload);
    }

    // The web view of the window with this label, or null.
    WebKitWebView* web_view(const std::string& label) const;

    // What the last right click in a window's page showed, for the test host.
    struct ContextMenuRecord {
        unsigned requests = 0;
        std::vector<std::string> items;  // empty: no menu was shown
    };
    const ContextMenuRecord* last_context_menu(const std::string& label) const;

    struct View {
        GtkPlatform* platform = nullptr;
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

private:
    // Gives the view its content manager, with the bridge for its window's page.
    void add_content(View& view);
    // Gives the view a new web view loading its page: the first view's web view opens the
    // web process, every other one shares it (`related` is the first view's).
    void add_web_view(View& view, WebKitWebView* related);

    // All views share one web process: when it ends, the group is built again (see
    // view_group.cpp).
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer view);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer view);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer view);
    void web_process_ended();
    static gboolean rebuild_views(gpointer platform);

    // The window's GtkWindow, or null when it is unknown or destroyed.
    GtkWidget* toplevel(WindowId id) const;

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer view);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer view);
    static gboolean on_page_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer view);
    void page_message(WindowId id, JSCValue* message, WebKitScriptMessageReply* reply);

    PlatformEvents* m_events = nullptr;
    GObjectPtr<WebKitWebContext> m_context;
    GObjectPtr<WebKitSettings> m_settings;
    std::vector<std::unique_ptr<View>> m_views;
    std::unique_ptr<PlatformExtension> m_extension;
    std::string m_launch_key;
    SessionKeyGrabs m_keys;
    X11Displays m_displays;
    StatusNotifierItems m_status;
    FileManager1 m_files;
    std::vector<std::int64_t> m_rebuilds;  // monotonic times of the recent rebuilds
    SourceId m_rebuild;  // a rebuild waiting for the main loop
    bool m_rebuilds_given_up = false;
    int m_exit_code = 0;
    bool m_quit_requested = false;
};

// Adds the extension that the next platform opens. Call before run; the shipped program
// never does.
void add_platform_extension(ExtensionOpener opener);

}  // namespace shell::gtk
