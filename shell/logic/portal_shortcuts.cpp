/*
 * Translates between the program's shortcuts and the desktop's shortcut portal, and words the
 * start-up line for Wayland sessions. portal_trigger builds the suggested key text from modifier
 * bits and a key code. portal_binding reads the portal's reply against the shortcuts that were
 * asked for. wayland_session_line picks the message for the route the key grabs take.
 */
#include "shell/logic/portal_shortcuts.h"

#include <algorithm>

namespace shell {

namespace {

// The keysym names of the keys that have one letter or digit, and of the space bar.
std::string keysym_name(std::string_view code)
{
    // "KeyJ" gives "j" in lower case, "Digit5" gives "5", and a code such as "F1" or "ArrowUp"
    // gives nothing.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return std::string(1, char(code[3] - 'A' + 'a'));
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return std::string(1, code[5]);
    if (code == "Space")
        return "space";
    return {};
}

}  // namespace

std::string portal_trigger(std::uint32_t modifiers, std::string_view code)
{
    std::string key = keysym_name(code);
    // With no key name the modifiers are dropped too, so no trigger made of modifiers alone is
    // suggested.
    if (key.empty())
        return {};
    struct Word {
        std::uint32_t bit;
        const char* text;
    };
    // Words follow this fixed order whatever the bit values: Super+Shift+KeyJ gives
    // "LOGO+SHIFT+j"; bits outside these four are ignored.
    static constexpr Word words[] = {
        {modifier_super, "LOGO+"},
        {modifier_control, "CTRL+"},
        {modifier_alt, "ALT+"},
        {modifier_shift, "SHIFT+"},
    };
    std::string trigger;
    for (const Word& word : words)
        if (modifiers & word.bit)
            trigger += word.text;
    return trigger + key;
}

PortalBinding portal_binding(std::uint32_t response, const std::vector<PortalShortcut>& answered,
                             const std::vector<ShortcutDescription>& asked)
{
    PortalBinding binding;
    // Any non-zero response, cancelled or failed, keeps the default Refused kind with no names.
    if (response != 0)
        return binding;
    // Only names the program asked for count, each once: a portal may list others of the
    // application's, or one twice.
    for (const ShortcutDescription& shortcut : asked) {
        const bool listed = std::ranges::any_of(
            answered, [&](const PortalShortcut& entry) { return entry.name == shortcut.name; });
        if (listed)
            binding.names.push_back(shortcut.name);
    }
    // A successful reply that matches none of the asked names means the set was accepted but no
    // keys are assigned yet.
    binding.kind = binding.names.empty() ? PortalBinding::Kind::NoneBound : PortalBinding::Kind::Bound;
    return binding;
}

std::string wayland_session_line(KeyGrabRoute route, bool x11_display)
{
    switch (route) {
    case KeyGrabRoute::Portal:
        return x11_display ? "Plovet: Wayland session: the shortcuts go through the desktop portal, and Find "
                             "Cursor moves the X11 pointer only.\n"
                           : "Plovet: Wayland session: the shortcuts go through the desktop portal; without "
                             "XWayland there is no Find Cursor.\n";
    case KeyGrabRoute::PortalNoneBound:
        return std::string("Plovet: Wayland session: the desktop portal bound no shortcut yet: assign them in "
                           "the desktop's settings (System Settings → Shortcuts → Plovet)") +
               (x11_display ? ".\n" : "; without XWayland there is no Find Cursor.\n");
    case KeyGrabRoute::X11:
        return "Plovet: Wayland session, running through XWayland: the shortcuts work only while an X11 "
               "window has focus, and Find Cursor moves the X11 pointer only.\n";
    case KeyGrabRoute::NoGrabs:
        break;
    }
    // Reached for NoGrabs, which breaks out of the switch.
    return "Plovet: Wayland session without XWayland: no global shortcuts and no Find Cursor.\n";
}

}  // namespace shell
