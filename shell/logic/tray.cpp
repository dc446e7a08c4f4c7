#include "shell/tray.h"

#include <set>

namespace shell {

Result<MenuItem> new_menu_item(App&, std::string id, std::string text, bool enabled)
{
    if (id.empty())
        return Error{"a menu item needs an id"};
    return MenuItem{std::move(id), std::move(text), enabled};
}

Result<Menu> new_menu(App&, std::vector<MenuItem> items)
{
    std::set<std::string> ids;
    for (const auto& item : items)
        if (!ids.insert(item.id).second)
            return Error{"the menu has two items with the id " + item.id};
    return Menu{std::move(items)};
}

Outcome build_status_item(App& app, StatusItemOptions options)
{
    if (options.icon_width <= 0 || options.icon_height <= 0 ||
        options.icon_rgba.size() != std::size_t(options.icon_width) * std::size_t(options.icon_height) * 4)
        return Error{"the status icon of " + std::to_string(options.icon_width) + " x " +
                     std::to_string(options.icon_height) + " pixels has " +
                     std::to_string(options.icon_rgba.size()) + " bytes"};

    StatusItemSpec request;
    request.icon_rgba = options.icon_rgba;
    request.icon_width = options.icon_width;
    request.icon_height = options.icon_height;
    request.icon_as_template = options.icon_as_template;
    request.tooltip = std::move(options.tooltip);
    request.menu_on_left_click = options.menu_on_left_click;
    request.menu = std::move(options.menu.items);

    StatusItems::MenuListener listener;
    if (options.on_menu_event)
        listener = [&app, hook = std::move(options.on_menu_event)](const std::string& id) { hook(app, id); };
    return app.platform().status_items().create(request, std::move(listener));
}

}  // namespace shell
