#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/result.h"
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

// Fails for an empty id: the menu events could not tell it apart.
Result<MenuItem> new_menu_item(App& app, std::string id, std::string text, bool enabled);

// The items in this order. Fails when two items share an id.
Result<Menu> new_menu(App& app, std::vector<MenuItem> items);

// Shows the item in the status area for the rest of the run; its app_name comes from the
// product name of the configuration. Fails when the icon's bytes do not match its size, or
// with the platform's text.
Outcome build_status_item(App& app, StatusItemSpec item, MenuEventHook on_menu_event = {});

}  // namespace shell
