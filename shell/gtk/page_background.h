#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Gives a window, or a web view, the pages' own dark background, so that nothing shows the
// theme's light one before a page paints its first frame.
void use_page_background(GtkWindow* window);
void use_page_background(WebKitWebView* view);

}  // namespace shell::gtk
