#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace shell {

struct StatusMenuItem {
    std::string id;
    std::string text;
    bool enabled = true;
};

// A status-bar item, as the program asks for it and the platform shows it.
struct StatusItemSpec {
    // Names the icon files and the folder that holds them: lower case, no blanks. Filled in
    // by build_status_item.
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

// Whether an entry of a StatusNotifierWatcher's RegisteredStatusNotifierItems names the item
// that registered from the bus connection `unique_name` with the object path `object_path`.
// Watchers differ in how they write an item: the bare bus name, the bus name followed by the
// path (KDE, XFCE), or the bus name, "@" and the path (GNOME's extension).
bool watcher_lists_item(std::string_view entry, std::string_view unique_name, std::string_view object_path);

// Items in the desktop's status area. The platform keeps each until the program ends.
class StatusItems {
public:
    // Called on the main thread with the id of the chosen menu item.
    using MenuListener = std::function<void(const std::string& id)>;

    virtual ~StatusItems() = default;
    virtual Outcome create(const StatusItemSpec& options, MenuListener on_menu_event) = 0;
};

}  // namespace shell
