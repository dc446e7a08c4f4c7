#pragma once

#include <X11/Xcursor/Xcursor.h>

#include <memory>

namespace shell::gtk {

struct XcursorImagesDestroy {
    void operator()(XcursorImages* images) const { ::XcursorImagesDestroy(images); }
};
using CursorImagesPtr = std::unique_ptr<XcursorImages, XcursorImagesDestroy>;

// The frames of the theme's cursor `name` drawn `scale` times as large as at `default_size`.
// At scale 1 they are the theme's own frames for that size; otherwise the theme's nearest
// size, resampled when the theme has no frames of exactly the enlarged size, so the cursor
// grows by the scale whatever sizes the theme ships. Null when the theme has no such cursor.
CursorImagesPtr load_scaled_cursor(const char* name, const char* theme, int default_size,
                                   float scale);

}  // namespace shell::gtk
