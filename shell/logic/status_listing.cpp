/*
 * Matches a watcher entry against an item: the bare unique name, or the name and then the object
 * path, with or without "@" between them.
 */
#include "shell/status_items.h"

namespace shell {

bool watcher_lists_item(std::string_view entry, std::string_view unique_name, std::string_view object_path)
{
    // An empty name would match every entry.
    if (unique_name.empty() || !entry.starts_with(unique_name))
        return false;
    std::string_view rest = entry.substr(unique_name.size());
    if (rest.empty())
        return true;
    if (rest.starts_with('@'))
        rest.remove_prefix(1);
    return rest == object_path;
}

}  // namespace shell
