#pragma once

#include <cstddef>
#include <string>

#include "shell/result.h"
#include "shell/status_items.h"

namespace shell::gtk {

struct IconTheme {
    std::string path;       // the item's IconThemePath; empty for an item without icon files
    std::string icon_name;  // the item's IconName
};

// Writes the icon of the item at `index` as an icon theme folder with the hicolor layout that
// panels search: a PNG under the plain name, and for a template icon also the symbolic SVG,
// whose name the item then gives. The files go to $XDG_CACHE_HOME/<app>/icons, one fixed place
// that every start writes again. Where that cannot be written (a read-only or full cache
// folder) they go to the session's runtime folder, and failing that the item goes without
// icon files: it is only the tray's icon, no reason not to run. Either way one line says why.
Result<IconTheme> place_icon_theme(const StatusItemSpec& request, std::size_t index);

}  // namespace shell::gtk
