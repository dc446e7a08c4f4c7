#pragma once

#include <optional>
#include <vector>

#include "shell/displays.h"

namespace shell {

// Displays and a pointer kept in memory, with a record of the warps and cursor scales set.
// The scale calls answer only for `connection`, so a caller that does not pass the
// connection on unchanged changes nothing.
class MemoryDisplays final : public Displays {
public:
    std::optional<Point> pointer_location() override { return pointer; }
    int displays_with_point(Point point, std::uint32_t room, DisplayId* ids,
                            std::uint32_t* count) override;
    Rect display_bounds(DisplayId display) override;
    int warp_pointer(Point point) override;
    int main_connection() override { return connection; }
    int get_cursor_scale(int connection, float* scale) override;
    int set_cursor_scale(int connection, float scale) override;
    bool pointer_reachable() override { return reachable; }
    DesktopLocate locate_pointer() override
    {
        ++locate_requests;
        return {desktop_shows, desktop};
    }

    std::optional<Point> pointer = Point{0, 0};
    std::vector<Rect> screens;  // display id = index + 1; "contains" is half-open
    int lookup_result = 0;      // what displays_with_point answers; non-zero fills nothing
    bool warp_moves = true;     // false: a warp is recorded and refused
    float scale = 1.0f;
    bool scale_readable = true;
    int connection = 7;
    std::vector<float> scales_set;
    std::vector<Point> warps;

    // A session without the pointer, as a Wayland one: the desktop may show it instead.
    bool reachable = true;
    bool desktop_shows = false;
    std::string desktop;
    int locate_requests = 0;
};

}  // namespace shell
