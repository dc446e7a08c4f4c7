#include "shell/gtk/x11_key_grabs.h"

#include <string>

namespace shell::gtk {

Outcome X11KeyGrabs::grab(std::uint32_t, std::uint32_t, std::string_view code)
{
    return Error{"RegisterEventHotKey failed for " + std::string(code)};
}

Outcome X11KeyGrabs::ungrab(std::uint32_t)
{
    return Outcome::success();
}

}  // namespace shell::gtk
