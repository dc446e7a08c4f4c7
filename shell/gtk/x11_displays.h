#pragma once

#include <memory>

#include "shell/displays.h"

struct _XDisplay;

namespace shell::gtk {

class DeferredTermination;

// The X11 pointer, the XRandR monitors (display id = monitor index + 1, bounds in root
// coordinates) and the cursor scale, applied by installing the cursor theme's arrow cursors
// at scale x their normal size over every cursor of the same name.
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

private:
    // GDK's X display, reached once GTK is up; null before that or on another backend.
    _XDisplay* x_display();
    bool install_cursors(float scale);
    void name_root_cursor();

    static int on_first_idle(void* self);

    _XDisplay* m_display = nullptr;
    bool m_cursors_replaceable = false;  // the server has XFixes 2, which renames cursors
    unsigned m_idle_source = 0;
    float m_scale = 1.0f;
    // Held while the cursor is drawn at another scale, so that a request to end the program
    // waits until the normal cursor is back.
    std::unique_ptr<DeferredTermination> m_termination;
};

}  // namespace shell::gtk
