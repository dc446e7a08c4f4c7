#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shell/app.h"
#include "base/result.h"
#include "shell/status_items.h"

namespace shell {

// A menu item of a status-bar menu; its id comes back in the menu events. Status menus
// here carry no accelerators.
using MenuItem = StatusMenuItem;

struct Menu {
    std::vector<MenuItem> items;
};

// Called on the main thread with the id of every chosen item.
using MenuEventHook = std::function<void(App&, const std::string& id)>;

struct StatusItemOptions {
    std::span<const std::uint8_t> icon_rgba;  // row by row, 4 bytes a pixel
    int icon_width = 0;
    int icon_height = 0;
    bool icon_as_template = false;
    std::string tooltip;
    Menu menu;
    bool menu_on_left_click = true;
    MenuEventHook on_menu_event;
};

// Fails for an empty id: the menu events could not tell it apart.
Result<MenuItem> new_menu_item(App& app, std::string id, std::string text, bool enabled);

// The items in this order. Fails when two items share an id.
Result<Menu> new_menu(App& app, std::vector<MenuItem> items);

// Shows the item in the status area for the rest of the run. Fails when the icon's bytes
// do not match its size, or with the platform's text.
Outcome build_status_item(App& app, StatusItemOptions options);

}  // namespace shell
