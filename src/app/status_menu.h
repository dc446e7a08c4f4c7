#pragma once

#include <string>

#include "shell/app.h"

namespace plovet::app {

// The status-bar icon with its menu "Open Plovet", "Quit Plovet".
base::Outcome build_status_menu(shell::App& app);

// Acts on the menu item with this id: "open" shows and focuses the main window, "quit"
// ends the program with status 0; any other id does nothing.
void handle_menu_event(shell::App& app, const std::string& id);

}  // namespace plovet::app
