#include "shell/gtk/x11_displays.h"

namespace shell::gtk {

std::optional<Point> X11Displays::pointer_location() { return std::nullopt; }

int X11Displays::displays_with_point(Point, std::uint32_t, DisplayId*, std::uint32_t* count)
{
    *count = 0;
    return 1;
}

Rect X11Displays::display_bounds(DisplayId) { return {}; }
int X11Displays::warp_pointer(Point) { return 1; }
int X11Displays::main_connection() { return 0; }
int X11Displays::get_cursor_scale(int, float*) { return 1; }
int X11Displays::set_cursor_scale(int, float) { return 1; }

}  // namespace shell::gtk
