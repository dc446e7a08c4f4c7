#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/memory/memory_displays.h"
#include "shell/memory/memory_file_manager.h"
#include "shell/memory/memory_key_grabs.h"
#include "shell/memory/memory_status_items.h"
#include "shell/platform.h"

namespace shell {

// A platform kept in memory, for tests: windows are records, and the event loop runs one
// test-supplied step and ends.
class MemoryPlatform final : public Platform {
public:
    struct WindowRecord {
        WindowSpec options;
        bool visible = false;
        bool focused = false;
    };

    Outcome open(const AppConfig& config, const std::string& launch_key,
                 PlatformEvents& events) override;
    Result<WindowId> create_window(const WindowSpec& options) override;
    Outcome show_window(WindowId window) override;
    Outcome hide_window(WindowId window) override;
    Outcome focus_window(WindowId window) override;
    bool window_visible(WindowId window) const override;
    KeyGrabs& key_grabs() override { return keys; }
    Displays& displays() override { return screens; }
    StatusItems& status_items() override { return status; }
    FileManager& file_manager() override { return files; }
    void call_page_callback(WindowId window, std::uint32_t callback, const std::string& json) override
    {
        page_callbacks.push_back({window, callback, json});
    }
    Outcome open_uri(const std::string& uri) override
    {
        if (!open_uri_error.empty())
            return Error{open_uri_error};
        opened_uris.push_back(uri);
        return Outcome::success();
    }
    int run_loop() override;
    void quit_loop(int exit_code) override;

    // Delivers a window event as the windowing system would, and gives whether the close
    // (if it was one) went ahead.
    bool send_window_event(WindowId window, WindowEvent::Kind kind);

    // Sends a call as the page of a window would; gives the reply.
    CommandReply send_page_call(WindowId window, const std::string& name, nlohmann::json args,
                                const std::string& key, bool own_page = true);

    struct PageCallback {
        WindowId window;
        std::uint32_t callback;
        std::string json;
    };

    std::vector<WindowRecord> windows;
    MemoryKeyGrabs keys;
    MemoryDisplays screens;
    MemoryStatusItems status;
    MemoryFileManager files;
    std::vector<PageCallback> page_callbacks;
    std::vector<std::string> opened_uris;
    std::string open_uri_error;  // when set, open_uri fails with it
    std::function<void(MemoryPlatform&)> loop_step;  // runs inside run_loop
    std::string open_error;                          // when set, open fails with it

private:
    PlatformEvents* m_events = nullptr;
    int m_exit_code = 0;
};

}  // namespace shell
