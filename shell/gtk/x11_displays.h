#pragma once

#include "shell/displays.h"

namespace shell::gtk {

// The X11 pointer, the XRandR monitors and the cursor scale applied through the cursor theme.
class X11Displays final : public Displays {
public:
    std::optional<Point> pointer_location() override;
    int displays_with_point(Point point, std::uint32_t room, DisplayId* ids,
                            std::uint32_t* count) override;
    Rect display_bounds(DisplayId display) override;
    int warp_pointer(Point point) override;
    int main_connection() override;
    int get_cursor_scale(int connection, float* scale) override;
    int set_cursor_scale(int connection, float scale) override;
};

}  // namespace shell::gtk
