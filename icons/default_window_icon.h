#pragma once

#include <cstdint>
#include <span>

namespace plovet::icons {

// 32 x 32 pixels, 8-bit RGBA, row by row (4,096 bytes).
std::span<const std::uint8_t> default_window_icon();

}  // namespace plovet::icons
