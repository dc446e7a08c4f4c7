// The deleters of glib_ptr.h that need Xlib.
#include "shell/gtk/glib_ptr.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace shell::gtk {

void XFreeMemory::operator()(void* memory) const
{
    if (memory)
        XFree(memory);
}

void XDisplayClose::operator()(_XDisplay* display) const
{
    // Closing the connection also frees every server resource it made.
    if (display)
        XCloseDisplay(display);
}

void XkbKeyboardFree::operator()(_XkbDesc* keyboard) const
{
    // True frees the descriptor itself along with all its components.
    if (keyboard)
        XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
}

void XRRMonitorsFree::operator()(_XRRMonitorInfo* monitors) const
{
    if (monitors)
        XRRFreeMonitors(monitors);
}

}  // namespace shell::gtk
