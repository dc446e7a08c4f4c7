#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/file_manager1.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/status_notifier.h"
#include "shell/gtk/view_group.h"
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
// configuration, all views in one web context and one web process (the view group).
class GtkPlatform final : public Platform {
public:
    GtkPlatform();
    ~GtkPlatform() override;

    Outcome open(const AppConfig& config, const std::string& launch_key,
                 PlatformEvents& events) override;
    Result<WindowId> create_window(const WindowSpec& options) override;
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
    const ViewGroup::ContextMenuRecord* last_context_menu(const std::string& label) const;

private:
    // The window's GtkWindow, or null when it is unknown or destroyed.
    GtkWidget* toplevel(WindowId id) const;

    PlatformEvents* m_events = nullptr;
    ViewGroup m_views;
    std::unique_ptr<PlatformExtension> m_extension;
    SessionKeyGrabs m_keys;
    X11Displays m_displays;
    StatusNotifierItems m_status;
    FileManager1 m_files;
    int m_exit_code = 0;
    bool m_quit_requested = false;
};

// Adds the extension that the next platform opens. Call before run; the shipped program
// never does.
void add_platform_extension(ExtensionOpener opener);

}  // namespace shell::gtk
