#pragma once

#include <memory>

#include "shell/displays.h"

struct _XDisplay;

namespace shell::gtk {

class CursorOverlay;

// The X11 pointer, the XRandR monitors (display id = monitor index + 1, bounds in root
// coordinates) and the cursor scale. A scale other than 1 is drawn as an overlay of the
// current cursor; the server's cursors themselves never change. On a display of another
// backend (a Wayland session without XWayland) none of these work.
class X11Displays final : public Displays {
public:
    X11Displays();
    ~X11Displays() override;
    X11Displays(const X11Displays&) = delete;
    X11Displays& operator=(const X11Displays&) = delete;

    std::optional<Point> pointer_location() override;
    int displays_with_point(Point point, std::uint32_t room, DisplayId* ids,
                            std::uint32_t* count) override;
    Rect display_bounds(DisplayId display) override;
    int warp_pointer(Point point) override;
    int main_connection() override;
    int get_cursor_scale(int connection, float* scale) override;
    int set_cursor_scale(int connection, float scale) override;

    // Only an X11 display (XWayland included) lets the program at the pointer. Elsewhere
    // KWin's own Track Mouse is asked for over the session bus, when it is there.
    bool pointer_reachable() override;
    DesktopLocate locate_pointer() override;

private:
    // GDK's X display, reached once GTK is up; null before that or on another backend.
    _XDisplay* x_display();

    _XDisplay* m_display = nullptr;
    float m_scale = 1.0f;
    std::unique_ptr<CursorOverlay> m_overlay;  // while the scale is not 1
};

}  // namespace shell::gtk
