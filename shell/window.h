#pragma once

#include <cstddef>
#include <string>

#include "shell/result.h"

namespace shell {

class Platform;
using WindowId = std::size_t;

// Something that happened to a window. A close request goes ahead unless a hook cancels it.
struct WindowEvent {
    enum class Kind { CloseRequested, Focused, Unfocused, Moved, Resized };

    Kind kind;
    bool close_cancelled = false;

    void cancel_close() { close_cancelled = true; }
};

// One window of the application; it lives as long as the application.
class Window {
public:
    Window(Platform& platform, WindowId id, std::string label)
        : m_platform(platform), m_id(id), m_label(std::move(label))
    {
    }

    const std::string& label() const { return m_label; }
    WindowId id() const { return m_id; }

    // Each fails only for a window the platform does not have.
    [[nodiscard]] Outcome show();
    [[nodiscard]] Outcome hide();
    [[nodiscard]] Outcome focus();
    bool is_visible() const;

private:
    Platform& m_platform;
    WindowId m_id;
    std::string m_label;
};

}  // namespace shell
