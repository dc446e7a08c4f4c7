#include "icons/status_icon.h"

#include <array>

namespace plovet::icons {

namespace {

constexpr int size = status_icon_size;
constexpr int samples = 4;  // per pixel and axis, for soft edges

// A target: a ring with a dot in its middle, painted when the program is compiled.
constexpr bool in_shape(double x, double y)
{
    const double dx = x - size / 2.0;
    const double dy = y - size / 2.0;
    const double d2 = dx * dx + dy * dy;
    const bool ring = d2 >= 5.0 * 5.0 && d2 <= 7.0 * 7.0;
    const bool dot = d2 <= 2.0 * 2.0;
    return ring || dot;
}

constexpr std::array<std::uint8_t, size * size * 4> paint()
{
    std::array<std::uint8_t, size * size * 4> pixels{};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    covered += in_shape(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
            pixels[(y * size + x) * 4 + 3] =
                std::uint8_t((covered * 255 + samples * samples / 2) / (samples * samples));
        }
    }
    return pixels;
}

constexpr auto pixels = paint();

}  // namespace

std::span<const std::uint8_t> status_icon()
{
    return pixels;
}

}  // namespace plovet::icons
