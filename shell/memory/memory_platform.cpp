/*
 * Keeps windows as records indexed by WindowId and passes simulated window events and page calls
 * to the PlatformEvents given to open. open must succeed before send_window_event or
 * send_page_call, which use that pointer. An unknown window id throws std::out_of_range from at().
 */
#include "shell/memory/memory_platform.h"

namespace shell {

Outcome MemoryPlatform::open(const AppConfig&, const std::string&,
                             PlatformEvents& events)
{
    if (!open_error.empty())
        return Error{open_error};
    m_events = &events;
    return Outcome::success();
}

Result<WindowId> MemoryPlatform::create_window(const WindowSpec& options)
{
    windows.push_back({options, options.visible, false});
    // The id is the record's index, so the first window is 0.
    return windows.size() - 1;
}

Outcome MemoryPlatform::show_window(WindowId window)
{
    windows.at(window).visible = true;
    return Outcome::success();
}

Outcome MemoryPlatform::hide_window(WindowId window)
{
    windows.at(window).visible = false;
    windows.at(window).focused = false;
    return Outcome::success();
}

Outcome MemoryPlatform::focus_window(WindowId window)
{
    // Focus is exclusive: focusing one window clears all the others.
    for (auto& record : windows)
        record.focused = false;
    windows.at(window).focused = true;
    return Outcome::success();
}

bool MemoryPlatform::window_visible(WindowId window) const
{
    return windows.at(window).visible;
}

int MemoryPlatform::run_loop()
{
    // Runs the step once and returns. quit_loop only sets the returned code, so it must be called
    // before or during the step.
    if (loop_step)
        loop_step(*this);
    return m_exit_code;
}

void MemoryPlatform::quit_loop(int exit_code)
{
    m_exit_code = exit_code;
}

bool MemoryPlatform::send_window_event(WindowId window, WindowEvent::Kind kind)
{
    WindowEvent event{kind};
    m_events->window_event(window, event);
    // A close that a handler cancelled leaves the window visible.
    bool closed = kind == WindowEvent::Kind::CloseRequested && !event.close_cancelled;
    if (closed)
        windows.at(window).visible = false;
    return closed;
}

CommandReply MemoryPlatform::send_page_call(WindowId window, const std::string& name,
                                           nlohmann::json args, const std::string& key,
                                           bool own_page)
{
    CommandReply reply = CommandReply::error("no reply");
    int replies = 0;
    CommandCall call(name, std::move(args), windows.at(window).options.label, [&](CommandReply r) {
        reply = std::move(r);
        ++replies;
    });
    m_events->page_call(window, key, own_page, call);
    if (replies != 1)
        reply = CommandReply::error("expected exactly one reply, got " + std::to_string(replies));
    return reply;
}

}  // namespace shell
