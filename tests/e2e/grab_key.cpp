// Holds a key combination on the root window from a second X client, so that a test can see
// how the program fares when someone else has its shortcut.
//
//   plovet-grab-key KEYSYM|#KEYCODE [shift|control|alt|super|lock|numlock|mod1..mod5]...
//
// The named modifiers are taken as the usual Xvfb map has them (alt Mod1, numlock Mod2, super
// Mod4); mod1 to mod5 name the bits themselves, for a keymap that moved them. Prints
// "grabbed" once the server has granted the grab, then holds it until standard input closes;
// a refused grab ends with status 1.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

int g_error_code = 0;

int remember_error(Display*, XErrorEvent* error)
{
    g_error_code = error->error_code;
    return 0;
}

bool modifier_mask(const char* name, unsigned* mask)
{
    const struct {
        const char* name;
        unsigned mask;
    } modifiers[] = {{"shift", ShiftMask}, {"control", ControlMask}, {"alt", Mod1Mask},
                     {"super", Mod4Mask}, {"lock", LockMask}, {"numlock", Mod2Mask},
                     {"mod1", Mod1Mask}, {"mod2", Mod2Mask}, {"mod3", Mod3Mask}, {"mod4", Mod4Mask},
                     {"mod5", Mod5Mask}};
    for (const auto& modifier : modifiers) {
        if (std::strcmp(name, modifier.name) == 0) {
            *mask |= modifier.mask;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s KEYSYM|#KEYCODE [shift|control|alt|super|lock|numlock|modN]...\n",
                     argv[0]);
        return 2;
    }
    unsigned mask = 0;
    for (int i = 2; i < argc; ++i) {
        if (!modifier_mask(argv[i], &mask)) {
            std::fprintf(stderr, "unknown modifier %s\n", argv[i]);
            return 2;
        }
    }
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    KeyCode keycode = 0;
    if (argv[1][0] == '#') {
        keycode = KeyCode(std::atoi(argv[1] + 1));
    } else {
        const KeySym keysym = XStringToKeysym(argv[1]);
        keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), keysym);
    }
    if (!keycode) {
        std::fprintf(stderr, "no key for %s\n", argv[1]);
        return 1;
    }
    XSetErrorHandler(remember_error);
    XGrabKey(display.get(), keycode, mask, DefaultRootWindow(display.get()), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display.get(), False);
    if (g_error_code) {
        std::fprintf(stderr, "the grab was refused with X error %d\n", g_error_code);
        return 1;
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}
