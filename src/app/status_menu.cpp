#include "app/status_menu.h"

#include "icons/status_icon.h"
#include "shell/tray.h"

namespace plovet::app {

base::Outcome build_status_menu(shell::App& app)
{
    PLOVET_TRY_ASSIGN(shell::MenuItem open, shell::new_menu_item(app, "open", "Open Plovet", true));
    PLOVET_TRY_ASSIGN(shell::MenuItem quit, shell::new_menu_item(app, "quit", "Quit Plovet", true));
    PLOVET_TRY_ASSIGN(shell::Menu menu, shell::new_menu(app, {std::move(open), std::move(quit)}));

    shell::StatusItemSpec item;
    item.icon_rgba = icons::status_icon();
    item.icon_width = icons::status_icon_size;
    item.icon_height = icons::status_icon_size;
    item.icon_as_template = true;
    item.tooltip = "Plovet";
    item.menu = std::move(menu.items);
    item.menu_on_left_click = true;
    return shell::build_status_item(app, std::move(item), handle_menu_event);
}

void handle_menu_event(shell::App& app, const std::string& id)
{
    if (id == "open") {
        // A window found by its label is one the platform has, and a menu click has no one
        // to tell of a failure.
        if (shell::Window* main = app.window_by_label("main")) {
            (void)main->show();
            (void)main->focus();
        }
    } else if (id == "quit") {
        app.exit(0);
    }
}

}  // namespace plovet::app
