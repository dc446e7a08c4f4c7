#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/status_items.h"

namespace shell::gtk {

// Status items as StatusNotifierItems through libayatana-appindicator, the menu exported
// over D-Bus. The icons are written as PNG files into a private folder that goes with the
// object. Without a StatusNotifierWatcher on the session bus the item waits and registers
// when one appears.
class StatusNotifierItems final : public StatusItems {
public:
    StatusNotifierItems();
    ~StatusNotifierItems() override;
    StatusNotifierItems(const StatusNotifierItems&) = delete;
    StatusNotifierItems& operator=(const StatusNotifierItems&) = delete;

    Outcome create(const StatusItemSpec& options, MenuListener on_menu_event) override;

    struct Item;

private:
    // The folder for the icon files, made on first use.
    Result<std::string> icon_folder();

    std::string m_icon_folder;
    std::vector<std::string> m_icon_files;
    std::vector<std::unique_ptr<Item>> m_items;
};

}  // namespace shell::gtk
