#pragma once

#include <memory>
#include <string>

#include "shell/command.h"
#include "shell/config/app_config.h"
#include "shell/displays.h"
#include "shell/file_manager.h"
#include "shell/key_grabs.h"
#include "shell/result.h"
#include "shell/status_items.h"
#include "shell/window.h"

namespace shell {

// What the platform reports back to the application, on the main thread.
class PlatformEvents {
public:
    virtual ~PlatformEvents() = default;
    virtual void window_event(WindowId window, WindowEvent& event) = 0;

    // A call from the page of a window. `key` is what the page presented as the launch key;
    // `own_page` tells whether the page was served by the program's own scheme.
    virtual void page_call(WindowId window, const std::string& key, bool own_page,
                           CommandCall& call) = 0;

    // The window's page was replaced: a new load committed, or its web process was
    // replaced after a crash. What the old page set up with the shell ends with it.
    virtual void page_reset(WindowId window) = 0;

    // An event raised on the native side, for the pages that listen to it.
    virtual void native_event(const std::string& event, const nlohmann::json& payload) = 0;
};

// The whole surface of the windowing system the shell stands on. Exactly one implementation
// is linked into an executable: GTK and WebKitGTK for the program, memory for the tests.
class Platform {
public:
    virtual ~Platform() = default;

    // Connects to the display. The configuration outlives the platform; pages must present
    // the launch key with every call.
    virtual Outcome open(const AppConfig& config, const std::string& launch_key,
                 PlatformEvents& events) = 0;

    // Creates a window with its web view loading the window's page, shown or hidden as
    // its options say. Windows are numbered from 0 in creation order.
    virtual Result<WindowId> create_window(const WindowSpec& options) = 0;

    // Each fails only for a window the platform does not have.
    virtual Outcome show_window(WindowId window) = 0;
    virtual Outcome hide_window(WindowId window) = 0;
    virtual Outcome focus_window(WindowId window) = 0;
    virtual bool window_visible(WindowId window) const = 0;

    // The facilities under the services; valid once open succeeded.
    virtual KeyGrabs& key_grabs() = 0;
    virtual Displays& displays() = 0;
    virtual StatusItems& status_items() = 0;
    virtual FileManager& file_manager() = 0;

    // Calls the page callback `callback` (registered by the window's page) with a JSON value.
    virtual void call_page_callback(WindowId window, std::uint32_t callback,
                                    const std::string& json) = 0;

    // Opens an address with the desktop's default handler.
    virtual Outcome open_uri(const std::string& uri) = 0;

    // Runs the event loop on the calling thread until quit_loop; gives its exit code.
    virtual int run_loop() = 0;
    virtual void quit_loop(int exit_code) = 0;
};

// Defined by the one platform implementation linked in, beside the two-argument
// run_event_loop that uses it.
std::unique_ptr<Platform> create_platform();

}  // namespace shell
