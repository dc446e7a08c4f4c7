#pragma once

#include <cstdint>
#include <span>

namespace plovet::icons {

inline constexpr int status_icon_size = 16;

// 16 x 16 pixels, 8-bit RGBA, row by row (1,024 bytes). A template: black, and only the
// shape's opacity carries the picture.
std::span<const std::uint8_t> status_icon();

}  // namespace plovet::icons
