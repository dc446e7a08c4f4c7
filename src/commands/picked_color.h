#pragma once

#include <string>

#include "state/color_picker_state.h"

namespace plovet::commands {

// The reply of get_picked_color: "null", or {"hex","red","green","blue"} in this order.
// The state's lock is held only while the colour is copied.
std::string picked_color_json(ColorPickerState& state);

}  // namespace plovet::commands
