#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace shell::gtk {

// Trims the web view's own menu to what a desktop program's text offers: Cut, Copy, Paste and
// Select All in an editable field, Copy on selected text, nothing elsewhere. Gives the names
// of the items kept ("cut", "copy", "paste", "select-all"); none means no menu is shown.
std::vector<std::string> keep_text_items(WebKitContextMenu* menu, WebKitHitTestResult* hit);

}  // namespace shell::gtk
