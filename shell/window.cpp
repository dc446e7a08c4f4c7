#include "shell/window.h"

#include "shell/platform.h"

namespace shell {

// Each forwards the window's id to the platform, which keeps the window's state; nothing is cached
// here.
Outcome Window::show() { return m_platform.show_window(m_id); }
Outcome Window::hide() { return m_platform.hide_window(m_id); }
Outcome Window::focus() { return m_platform.focus_window(m_id); }
bool Window::is_visible() const { return m_platform.window_visible(m_id); }

}  // namespace shell
