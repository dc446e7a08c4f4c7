#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shell/result.h"

namespace shell {

struct StatusMenuItem {
    std::string id;
    std::string text;
    bool enabled = true;
};

struct StatusItemSpec {
    // Names the icon files and the folder that holds them: lower case, no blanks.
    std::string app_name;
    std::span<const std::uint8_t> icon_rgba;  // row by row, 4 bytes a pixel
    int icon_width = 0;
    int icon_height = 0;
    bool icon_as_template = false;
    std::string tooltip;
    std::vector<StatusMenuItem> menu;
    bool menu_on_left_click = true;
};

// The icon as a symbolic SVG: one rectangle for each run of pixels of the same opacity,
// filled in the grey of symbolic icons, so a panel that recolours symbolic icons draws the
// shape in its own colour. Only the alpha channel counts.
std::string symbolic_icon_svg(std::span<const std::uint8_t> rgba, int width, int height);

// Items in the desktop's status area. The platform keeps each until the program ends.
class StatusItems {
public:
    // Called on the main thread with the id of the chosen menu item.
    using MenuListener = std::function<void(const std::string& id)>;

    virtual ~StatusItems() = default;
    virtual Outcome create(const StatusItemSpec& options, MenuListener on_menu_event) = 0;
};

}  // namespace shell
