#pragma once

#include "shell/status_items.h"

namespace shell::gtk {

// Status items as StatusNotifierItems through libayatana-appindicator, the menu exported
// over D-Bus.
class StatusNotifierItems final : public StatusItems {
public:
    Outcome create(const StatusItemSpec& spec, MenuListener on_menu_event) override;
};

}  // namespace shell::gtk
