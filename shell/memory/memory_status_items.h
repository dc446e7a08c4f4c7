/*
 * Records the status items created, with their menu listeners, and fails every create while
 * fail_with is set.
 */
#pragma once

#include <string>
#include <vector>

#include "shell/status_items.h"

namespace shell {

// Status items kept in memory; choose() plays a menu choice.
class MemoryStatusItems final : public StatusItems {
public:
    Outcome create(const StatusItemSpec& options, MenuListener on_menu_event) override
    {
        if (!fail_with.empty())
            return Error{fail_with};
        // Items keep creation order, so the first one created is index 0 for choose.
        items.push_back({options, std::move(on_menu_event)});
        return Outcome::success();
    }

    // An index past the items throws std::out_of_range.
    void choose(std::size_t item, const std::string& id) { items.at(item).listener(id); }

    struct Item {
        StatusItemSpec options;
        MenuListener listener;
    };
    std::vector<Item> items;
    std::string fail_with;
};

}  // namespace shell
