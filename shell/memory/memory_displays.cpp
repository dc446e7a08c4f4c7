/*
 * The in-memory displays answer each call from the public fields and record warps and scale
 * changes. Every failure comes back as one fixed non-zero code.
 */
#include "shell/memory/memory_displays.h"

namespace shell {

namespace {

constexpr int failure = 1000;

}  // namespace

int MemoryDisplays::displays_with_point(Point point, std::uint32_t room, DisplayId* ids,
                                        std::uint32_t* count)
{
    if (lookup_result != 0)
        return lookup_result;
    *count = 0;
    // Stops once `room` ids are written. Right and bottom edges are excluded, so a point on an
    // edge shared by two screens belongs only to the right or lower one.
    for (std::size_t i = 0; i < screens.size() && *count < room; ++i) {
        const Rect& r = screens[i];
        if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height)
            ids[(*count)++] = DisplayId(i + 1);
    }
    return 0;
}

Rect MemoryDisplays::display_bounds(DisplayId display)
{
    // Ids start at 1; 0 or an id past the list gives an empty Rect.
    return display >= 1 && display <= screens.size() ? screens[display - 1] : Rect{};
}

int MemoryDisplays::warp_pointer(Point point)
{
    warps.push_back(point);
    if (!warp_moves)
        return failure;
    pointer = point;
    return 0;
}

int MemoryDisplays::get_cursor_scale(int caller_connection, float* value)
{
    if (caller_connection != connection || !scale_readable)
        return failure;
    *value = scale;
    return 0;
}

int MemoryDisplays::set_cursor_scale(int caller_connection, float value)
{
    if (caller_connection != connection)
        return failure;
    scale = value;
    scales_set.push_back(value);
    return 0;
}

}  // namespace shell
