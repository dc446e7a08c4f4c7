/*
 * Copies the picked colour while holding the state's mutex, then builds the reply outside the
 * lock: "null" when nothing is picked, else an ordered JSON object with hex, red, green and blue.
 */
#include "commands/picked_color.h"

#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace plovet::commands {

std::string picked_color_json(ColorPickerState& state)
{
    std::optional<PickedColor> color;
    {
        std::lock_guard lock(state.mutex);
        color = state.color;
    }
    if (!color)
        return "null";
    nlohmann::ordered_json json = {{"hex", color->hex}, {"red", color->red}, {"green", color->green},
                                   {"blue", color->blue}};
    return json.dump();
}

}  // namespace plovet::commands
