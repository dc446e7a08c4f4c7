#pragma once

#include <string>

namespace shell::gtk {

// The script the shell injects at document start into the program's own pages. It gives the
// page `window.__PLOVET__`: the window's label, and `invoke`, which carries a call with the
// launch key to the native side and settles with its one reply.
std::string page_bridge_script(const std::string& window_label, const std::string& launch_key);

inline constexpr const char* bridge_message_handler = "plovet";

// Whether an address is one of the program's own pages, served by its own scheme.
bool is_own_page(const char* uri);

}  // namespace shell::gtk
