#pragma once

#include <memory>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

// The cursor as it is drawn now, whatever its shape and size, shown `scale` times as large in a
// window at the pointer while the real cursor is hidden. Everything belongs to this program's
// X connection, so the server drops it with the program, however the program ends.
class CursorOverlay {
public:
    // On the screen and flushed to the server when it returns, since the caller may block the
    // event loop next. Null when the server cannot read, hide or draw the cursor.
    static std::unique_ptr<CursorOverlay> show(_XDisplay* display, double scale);

    // Removes the window and shows the real cursor again.
    ~CursorOverlay();
    CursorOverlay(const CursorOverlay&) = delete;
    CursorOverlay& operator=(const CursorOverlay&) = delete;

private:
    explicit CursorOverlay(_XDisplay* display) : m_display(display) {}

    _XDisplay* m_display;
    XResource<unsigned long> m_window;    // its Window
    XResource<unsigned long> m_colormap;  // its Colormap, for a window with alpha
    bool m_cursor_hidden = false;
};

}  // namespace shell::gtk
