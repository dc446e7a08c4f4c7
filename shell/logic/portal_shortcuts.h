#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/key_grabs.h"

namespace shell {

// The combination in the form the desktop's shortcut portal takes as a suggestion:
// "LOGO+SHIFT+j" for Super+Shift+KeyJ, the key as its keysym name on a US layout. Empty when
// the key has no such name here: the desktop then suggests nothing for it.
std::string portal_trigger(std::uint32_t modifiers, std::string_view code);

// One shortcut as the portal lists it back: its name and how the desktop shows its keys.
struct PortalShortcut {
    std::string name;
    std::string trigger;
};

// What the portal's answer to binding the set means.
struct PortalBinding {
    enum class Kind {
        Bound,      // these shortcuts are the program's; the rest are not available
        NoneBound,  // the portal took the set but bound none: the user assigns them
        Refused,    // the portal said no: its shortcuts are no way to grab keys here
    };
    Kind kind = Kind::Refused;
    std::vector<std::string> names;  // the shortcuts bound, among those asked for
};

// `response` is the portal request's response code (0 success, 1 cancelled, 2 other).
PortalBinding portal_binding(std::uint32_t response, const std::vector<PortalShortcut>& answered,
                             const std::vector<ShortcutDescription>& asked);

// How a Wayland session gets its key grabs, for the one line the program prints at start.
enum class KeyGrabRoute {
    Portal,           // the desktop's shortcut portal bound them
    PortalNoneBound,  // the portal binds them once the user assigns keys
    X11,              // X11 key grabs through XWayland
    NoGrabs,          // no way to grab keys at all
};

// The line for a Wayland session; `x11_display` tells whether the windows, the pointer and
// the cursor are XWayland's.
std::string wayland_session_line(KeyGrabRoute route, bool x11_display);

}  // namespace shell
