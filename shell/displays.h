#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

using DisplayId = std::uint32_t;

// What the desktop did when asked to show where the pointer is.
struct DesktopLocate {
    bool shown = false;  // the desktop's own locate-pointer feature ran
    std::string desktop;  // the session's desktops, as XDG_CURRENT_DESKTOP lists them
};

// The pointer, the displays in one global coordinate space, and the cursor's drawing scale.
// Integer results are 0 on success, as the window-server calls they stand in for.
class Displays {
public:
    virtual ~Displays() = default;

    // The pointer's position, or nothing when it cannot be read.
    virtual std::optional<Point> pointer_location() = 0;

    // Fills at most `room` display ids that contain the point and their count.
    virtual int displays_with_point(Point point, std::uint32_t room, DisplayId* ids,
                                    std::uint32_t* count) = 0;
    virtual Rect display_bounds(DisplayId display) = 0;
    virtual int warp_pointer(Point point) = 0;

    // The connection the cursor-scale calls take, passed on unchanged.
    virtual int main_connection() = 0;
    virtual int get_cursor_scale(int connection, float* scale) = 0;
    virtual int set_cursor_scale(int connection, float scale) = 0;

    // Whether this session lets the program read and move the pointer at all: a Wayland
    // compositor lets no client do either, so the calls above would all fail there.
    virtual bool pointer_reachable() = 0;

    // Asks the desktop to show the pointer with its own feature, for a session whose pointer
    // is not reachable.
    virtual DesktopLocate locate_pointer() = 0;
};

}  // namespace shell
