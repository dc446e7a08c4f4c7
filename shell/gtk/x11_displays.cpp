/*
 * Answers pointer, monitor and cursor-scale queries through GDK's X connection, which x_display
 * finds once and caches. monitor_bounds reads the XRandR monitor list afresh on every call.
 * Display ids index into that list plus one, so an id stays meaningful only while the monitor
 * layout is unchanged. Pointer warps and monitor reads run inside an ErrorTrap, so an X error
 * becomes a failure code. The int results other than main_connection are 0 on success and failure
 * otherwise.
 */
#include "shell/gtk/x11_displays.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shell/gtk/cursor_overlay.h"
#include "shell/gtk/desktop_pointer.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/session_ends.h"
#include "shell/gtk/x11_error_trap.h"

namespace shell::gtk {

namespace {

constexpr int failure = 1;

bool has_monitor_list(Display* display)
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // XRRGetMonitors needs XRandR 1.5. Version 1.4 fails the minor check, while 2.0 passes on the
    // major alone.
    return XRRQueryExtension(display, &event_base, &error_base) &&
           XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
}

// The active monitors in root coordinates; without XRandR 1.5 the screen is one display.
std::vector<Rect> monitor_bounds(Display* display)
{
    std::vector<Rect> bounds;
    if (!has_monitor_list(display)) {
        const int screen = DefaultScreen(display);
        bounds.push_back({0, 0, double(DisplayWidth(display, screen)),
                          double(DisplayHeight(display, screen))});
        return bounds;
    }
    int count = 0;
    ErrorTrap trap;
    const XRRMonitorsPtr monitors(
        XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
    // A trapped error or a null list gives an empty vector. displays_with_point then finds no
    // display, and display_bounds gives an empty Rect.
    if (trap.pop() != 0 || !monitors)
        return bounds;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& monitor = monitors.get()[i];
        bounds.push_back({double(monitor.x), double(monitor.y), double(monitor.width),
                          double(monitor.height)});
    }
    return bounds;
}

bool contains(const Rect& r, Point p)
{
    // The bounds are half-open. A monitor at x 0 with width 1920 holds x 1919 but not 1920, so a
    // point on a shared edge belongs only to the monitor that starts there.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// X coordinates are 16-bit; the program keeps the exact target, X gets the nearest pixel.
int to_x_coordinate(double value)
{
    // lround sends halves away from zero and clamp caps the range. For example, 40000.4 becomes
    // 32767 and -0.5 becomes -1.
    return int(std::clamp(std::lround(value), -32768L, 32767L));
}

}  // namespace

X11Displays::X11Displays() = default;

X11Displays::~X11Displays() = default;

_XDisplay* X11Displays::x_display()
{
    if (m_display)
        return m_display;
    GdkDisplay* gdk_display = gdk_display_get_default();
    // The pointer stays null before GTK opens a display or on another backend. Nothing is cached
    // then, so later calls look again.
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display))
        return nullptr;
    m_display = GDK_DISPLAY_XDISPLAY(gdk_display);
    return m_display;
}

std::optional<Point> X11Displays::pointer_location()
{
    Display* display = x_display();
    if (!display)
        return std::nullopt;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y,
                       &window_x, &window_y, &mask))
        return std::nullopt;  // on another screen
    return Point{double(root_x), double(root_y)};
}

int X11Displays::displays_with_point(Point point, std::uint32_t room, DisplayId* ids,
                                     std::uint32_t* count)
{
    *count = 0;
    Display* display = x_display();
    if (!display)
        return failure;
    const std::vector<Rect> bounds = monitor_bounds(display);
    // The loop stops once `room` ids are written. Overlapping monitors, such as mirrored ones,
    // each report the point, in monitor order.
    for (std::size_t i = 0; i < bounds.size() && *count < room; ++i) {
        if (contains(bounds[i], point))
            ids[(*count)++] = DisplayId(i + 1);
    }
    return 0;
}

Rect X11Displays::display_bounds(DisplayId id)
{
    Display* display = x_display();
    if (!display)
        return {};
    const std::vector<Rect> bounds = monitor_bounds(display);
    // Id 0 and ids past the current monitor count give an empty Rect.
    return id >= 1 && id <= bounds.size() ? bounds[id - 1] : Rect{};
}

int X11Displays::warp_pointer(Point point)
{
    Display* display = x_display();
    // NaN and infinities are refused before any rounding happens.
    if (!display || !std::isfinite(point.x) || !std::isfinite(point.y))
        return failure;
    ErrorTrap trap;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, to_x_coordinate(point.x),
                 to_x_coordinate(point.y));
    // pop waits for the server's answer, so a rejected warp is reported here rather than later.
    return trap.pop() == 0 ? 0 : failure;
}

int X11Displays::main_connection()
{
    Display* display = x_display();
    // With no X display the result is 0, not a connection number.
    return display ? ConnectionNumber(display) : 0;
}

int X11Displays::get_cursor_scale(int connection, float* scale)
{
    // Only GDK's own connection has a scale.
    if (!x_display() || connection != main_connection())
        return failure;
    *scale = m_scale;
    return 0;
}

int X11Displays::set_cursor_scale(int connection, float scale)
{
    Display* display = x_display();
    if (!display || connection != main_connection() || !std::isfinite(scale) || scale <= 0)
        return failure;
    m_overlay.reset();  // the new overlay shows the real cursor, not the enlarged one
    // The scale drops to 1 before the new overlay is tried. A failed overlay therefore leaves
    // scale 1 with no overlay, not the old scale.
    m_scale = 1.0f;
    if (scale == 1.0f)
        return 0;
    m_overlay = CursorOverlay::show(display, scale);
    if (!m_overlay)
        return failure;
    m_scale = scale;
    return 0;
}

bool X11Displays::pointer_reachable()
{
    return x_display() != nullptr;
}

DesktopLocate X11Displays::locate_pointer()
{
    const GObjectPtr<GDBusConnection> bus(session_bus());
    return {invoke_kwin_track_mouse(bus.get()), current_desktops()};
}

}  // namespace shell::gtk
