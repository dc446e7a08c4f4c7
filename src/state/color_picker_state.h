#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace plovet {

struct PickedColor {
    std::string hex;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The picked colour, shared application-wide. Nothing in this version sets it.
struct ColorPickerState {
    std::mutex mutex;
    std::optional<PickedColor> color;
};

}  // namespace plovet
