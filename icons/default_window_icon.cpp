/*
 * Paints the 32 x 32 default window icon once, at compile time, into a constant RGBA table that
 * default_window_icon hands out as a read-only view.
 */
#include "icons/default_window_icon.h"

#include <array>

namespace plovet::icons {

namespace {

constexpr int size = 32;

// A blue rounded square with a white crosshair, painted when the program is compiled.
constexpr std::array<std::uint8_t, size * size * 4> paint()
{
    std::array<std::uint8_t, size * size * 4> pixels{};
    constexpr int radius = 7;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // How far a pixel sits into a corner zone: 7 - x on the left, x - 24 on the right, 0
            // in between, so x = 0 and x = 31 both give 7.
            int dx = x < radius ? radius - x : (x >= size - radius ? x - (size - 1 - radius) : 0);
            int dy = y < radius ? radius - y : (y >= size - radius ? y - (size - 1 - radius) : 0);
            bool inside = dx * dx + dy * dy <= radius * radius;
            bool cross = (x == 15 || x == 16 || y == 15 || y == 16) && x > 5 && x < 26 && y > 5 &&
                         y < 26;
            std::uint8_t* p = &pixels[(y * size + x) * 4];
            // Pixels outside the rounded square keep the zeros of the value-initialized array and
            // stay fully transparent; corner (0,0) has 7² + 7² = 98 > 49.
            if (!inside)
                continue;
            p[0] = cross ? 255 : 10;
            p[1] = cross ? 255 : 132;
            p[2] = 255;
            p[3] = 255;
        }
    }
    return pixels;
}

constexpr auto pixels = paint();

}  // namespace

std::span<const std::uint8_t> default_window_icon()
{
    return pixels;
}

}  // namespace plovet::icons
