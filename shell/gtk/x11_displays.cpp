#include "shell/gtk/x11_displays.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shell/gtk/cursor_images.h"
#include "shell/gtk/deferred_termination.h"

namespace shell::gtk {

namespace {

// The arrow under its names in X core cursors, CSS (GTK, WebKit) and older themes.
constexpr const char* arrow_cursor_names[] = {"left_ptr", "default", "arrow", "top_left_arrow",
                                              "left_arrow"};
constexpr const char* root_cursor_name = "left_ptr";
constexpr int failure = 1;

// GDK ends the program on an X error nobody expected, so calls that may fail run in a trap.
class ErrorTrap {
public:
    ErrorTrap() : m_display(gdk_display_get_default()) { gdk_x11_display_error_trap_push(m_display); }
    ~ErrorTrap()
    {
        if (!m_popped)
            gdk_x11_display_error_trap_pop_ignored(m_display);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to handle what was sent; the X error code, or 0.
    int pop()
    {
        m_popped = true;
        return gdk_x11_display_error_trap_pop(m_display);
    }

private:
    GdkDisplay* m_display;
    bool m_popped = false;
};

struct MonitorsFree {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

bool has_monitor_list(Display* display)
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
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
    std::unique_ptr<XRRMonitorInfo, MonitorsFree> monitors(
        XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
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
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// X coordinates are 16-bit; the program keeps the exact target, X gets the nearest pixel.
int to_x_coordinate(double value)
{
    return int(std::clamp(std::lround(value), -32768L, 32767L));
}

// A server cursor for the theme's cursor at a scale, named so that XFixes can find it; 0 when
// the theme has none.
Cursor create_cursor(Display* display, const char* name, float scale, bool with_name)
{
    CursorImagesPtr images =
        load_scaled_cursor(name, XcursorGetTheme(display), XcursorGetDefaultSize(display), scale);
    if (!images)
        return 0;
    const Cursor cursor = XcursorImagesLoadCursor(display, images.get());
    if (cursor && with_name)
        XFixesSetCursorName(display, cursor, name);
    return cursor;
}

}  // namespace

// GTK is not up yet when the platform is built; the first turn of the event loop is the
// earliest point at which the root cursor can be named.
X11Displays::X11Displays()
    : m_idle_source(g_idle_add_full(G_PRIORITY_DEFAULT, on_first_idle, this, nullptr))
{
}

X11Displays::~X11Displays()
{
    if (m_idle_source)
        g_source_remove(m_idle_source);
    if (m_display && m_scale != 1.0f)
        install_cursors(1.0f);
    // m_termination goes last: a request to end that came meanwhile ends the program now.
}

int X11Displays::on_first_idle(void* self)
{
    auto* displays = static_cast<X11Displays*>(self);
    displays->m_idle_source = 0;
    displays->x_display();
    return G_SOURCE_REMOVE;
}

_XDisplay* X11Displays::x_display()
{
    if (m_display)
        return m_display;
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display))
        return nullptr;
    m_display = GDK_DISPLAY_XDISPLAY(gdk_display);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    m_cursors_replaceable = XFixesQueryExtension(m_display, &event_base, &error_base) &&
                            XFixesQueryVersion(m_display, &major, &minor) && major >= 2;
    name_root_cursor();
    return m_display;
}

// A bare X server draws an unnamed cursor over the root window, which no renaming reaches.
void X11Displays::name_root_cursor()
{
    ErrorTrap trap;
    if (const Cursor cursor = create_cursor(m_display, root_cursor_name, 1.0f, m_cursors_replaceable)) {
        XDefineCursor(m_display, DefaultRootWindow(m_display), cursor);
        XFreeCursor(m_display, cursor);
    }
    trap.pop();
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
    return id >= 1 && id <= bounds.size() ? bounds[id - 1] : Rect{};
}

int X11Displays::warp_pointer(Point point)
{
    Display* display = x_display();
    if (!display || !std::isfinite(point.x) || !std::isfinite(point.y))
        return failure;
    ErrorTrap trap;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, to_x_coordinate(point.x),
                 to_x_coordinate(point.y));
    return trap.pop() == 0 ? 0 : failure;
}

int X11Displays::main_connection()
{
    Display* display = x_display();
    return display ? ConnectionNumber(display) : 0;
}

int X11Displays::get_cursor_scale(int connection, float* scale)
{
    if (!x_display() || connection != main_connection())
        return failure;
    *scale = m_scale;
    return 0;
}

int X11Displays::set_cursor_scale(int connection, float scale)
{
    if (!x_display() || connection != main_connection() || !std::isfinite(scale) || scale <= 0)
        return failure;
    if (scale != 1.0f && !m_termination)
        m_termination = std::make_unique<DeferredTermination>();
    const bool installed = install_cursors(scale);
    if (installed)
        m_scale = scale;
    if (m_scale == 1.0f)
        m_termination.reset();  // a request to end that came meanwhile ends the program here
    return installed ? 0 : failure;
}

bool X11Displays::install_cursors(float scale)
{
    if (!m_cursors_replaceable)
        return false;
    int installed = 0;
    ErrorTrap trap;
    for (const char* name : arrow_cursor_names) {
        if (const Cursor cursor = create_cursor(m_display, name, scale, true)) {
            XFixesChangeCursorByName(m_display, cursor, name);
            XFreeCursor(m_display, cursor);
            ++installed;
        }
    }
    return trap.pop() == 0 && installed > 0;
}

}  // namespace shell::gtk
