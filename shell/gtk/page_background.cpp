/*
 * Gives GTK windows and WebKit views the same dark colour: windows through one CSS provider at
 * application priority, views through WebKit's own background setting.
 */
#include "shell/gtk/page_background.h"

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

namespace {

// The background of every view of the page (#1C1C1E).
constexpr GdkRGBA page_background{0x1C / 255.0, 0x1C / 255.0, 0x1E / 255.0, 1.0};

GtkCssProvider* window_style()
{
    // Built on first call and kept for the program's life, so every window shares one provider.
    static GtkCssProvider* provider = [] {
        GCharPtr colour(gdk_rgba_to_string(&page_background));
        GCharPtr css(g_strdup_printf("window { background-color: %s; }", colour.get()));
        GtkCssProvider* style = gtk_css_provider_new();
        // A length of -1 makes GTK read the CSS up to its terminating NUL.
        gtk_css_provider_load_from_data(style, css.get(), -1, nullptr);
        return style;
    }();
    return provider;
}

}  // namespace

void use_page_background(GtkWindow* window)
{
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(window_style()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void use_page_background(WebKitWebView* view)
{
    webkit_web_view_set_background_color(view, &page_background);
}

}  // namespace shell::gtk
