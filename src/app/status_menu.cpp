#include "app/status_menu.h"

namespace plovet::app {

shell::Outcome build_status_menu(shell::App&)
{
    return shell::Outcome::success();
}

void handle_menu_event(shell::App&, const std::string&) {}

}  // namespace plovet::app
