/*
 * Shows an enlarged copy of the cursor now on screen at the pointer, while the real cursor is
 * hidden. show checks the XFixes and Shape versions, reads the cursor image and pointer position,
 * rescales the image with cairo to the overlay's area, then builds one of two windows: a
 * translucent one on a 32-bit visual for a compositing manager to blend, or a shaped one painted
 * over a copy of the screen beneath it. Either window takes no input and is marked as a drag
 * image, then mapped and painted, and only then is the real cursor hidden, all inside one X error
 * trap whose result decides whether show succeeds. The destructor shows the cursor again and frees
 * the window and colormap.
 */
#include "shell/gtk/cursor_overlay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <string>

#include "shell/gtk/glib_ptr.h"
#include "shell/logic/cursor_images.h"
#include "shell/gtk/x11_error_trap.h"

namespace shell::gtk {

namespace {

// Hiding the cursor needs XFixes 4; an overlay that lets the pointer through needs Shape 1.1.
bool server_can_overlay(Display* display)
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base) ||
        !XFixesQueryVersion(display, &major, &minor) || major < 4)
        return false;
    // The Shape check reuses the variables of the XFixes check; a version passes as 1.1 or later,
    // so 1.0 fails while 1.1 and 2.0 pass.
    return XShapeQueryExtension(display, &event_base, &error_base) &&
           XShapeQueryVersion(display, &major, &minor) && (major > 1 || minor >= 1);
}

// The pointer's position and the cursor drawn there now.
bool read_cursor(Display* display, CursorImage& image, int& pointer_x, int& pointer_y)
{
    const XPtr<XFixesCursorImage> cursor(XFixesGetCursorImage(display));
    // A zero width or height is refused here because scale_image divides by both.
    if (!cursor || cursor->width == 0 || cursor->height == 0)
        return false;
    image.width = cursor->width;
    image.height = cursor->height;
    image.xhot = cursor->xhot;
    image.yhot = cursor->yhot;
    // XFixes hands 32-bit pixels in longs, whatever a long's size.
    const std::size_t count = std::size_t(image.width) * image.height;
    image.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        image.pixels[i] = std::uint32_t(cursor->pixels[i]);
    pointer_x = cursor->x;
    pointer_y = cursor->y;
    return true;
}

// The image at the overlay's size, smoothly resampled.
CairoSurfacePtr scale_image(CursorImage& image, const OverlayArea& area)
{
    // The source wraps the vector's memory without a copy, so `image` must outlive `source`; the
    // stride is width times four because the pixels are packed 32-bit values.
    CairoSurfacePtr source(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width,
        image.height, image.width * 4));
    CairoSurfacePtr scaled(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height));
    CairoPtr cr(cairo_create(scaled.get()));
    // Maps the image onto the whole area; a 24 by 24 cursor in a 48 by 48 area gives a factor of
    // 2.0 on both axes.
    cairo_scale(cr.get(), double(area.width) / image.width, double(area.height) / image.height);
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    // PAD repeats the border pixels for the filter's samples past the edge, instead of fading the
    // edge toward transparent.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_paint(cr.get());
    cairo_surface_flush(scaled.get());
    // Cairo records a failure in the surface rather than failing the calls, so it is checked once
    // here, and null makes show give up.
    if (cairo_surface_status(scaled.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return scaled;
}

bool compositing_manager_runs(Display* display)
{
    // The compositing manager owns the selection for its screen, _NET_WM_CM_S0 on screen 0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
}

// Marked as a drag image, the kind of window that follows the pointer, so that compositing
// managers neither shadow nor animate it.
void mark_as_drag_image(Display* display, Window window)
{
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DND", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
}

// What lies under the overlay now, so that the cursor's soft edges blend with it as they do
// on the real cursor; the overlay itself is not on the screen yet.
XResource<Pixmap> copy_screen(Display* display, const OverlayArea& area)
{
    const Window root = DefaultRootWindow(display);
    // The pixmap takes the root's default depth, because XCopyArea needs source and destination of
    // the same depth.
    XResource<Pixmap> pixmap(display,
                             XCreatePixmap(display, root, area.width, area.height,
                                           DefaultDepth(display, DefaultScreen(display))),
                             XFreePixmap);
    XGCValues values{};
    // IncludeInferiors copies what the root's child windows show, not only the root's own
    // background.
    values.subwindow_mode = IncludeInferiors;
    const XResource<GC> gc(display, XCreateGC(display, root, GCSubwindowMode, &values), XFreeGC);
    XCopyArea(display, root, pixmap.get(), gc.get(), area.x, area.y, area.width, area.height, 0, 0);
    return pixmap;
}

// A window with alpha, for a compositing manager to blend.
XResource<Window> create_translucent_window(Display* display, const OverlayArea& area,
                                            const XVisualInfo& visual, Colormap colormap)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.colormap = colormap;
    // A visual other than the parent's needs its own colormap and an explicit border pixel, or
    // XCreateWindow fails with BadMatch; the zeroed attributes supply the border and background
    // pixels.
    return {display,
            XCreateWindow(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height, 0,
                          visual.depth, InputOutput, visual.visual,
                          CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes),
            XDestroyWindow};
}

// A window of the screen's own kind, cut to the outline of the enlarged cursor.
XResource<Window> create_shaped_window(Display* display, const OverlayArea& area, cairo_surface_t* cursor)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // With no background the server does not clear the window when it maps, so only paint fills
    // it.
    attributes.background_pixmap = None;
    XResource<Window> window(display,
                             XCreateWindow(display, DefaultRootWindow(display), area.x, area.y, area.width,
                                           area.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                           CWOverrideRedirect | CWBackPixmap, &attributes),
                             XDestroyWindow);
    // Reads the scaled pixels with a row length in pixels taken from cairo's stride, which may be
    // wider than area.width.
    const std::vector<unsigned char> bits =
        opaque_bits(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(cursor)),
                    area.width, area.height, cairo_image_surface_get_stride(cursor) / 4);
    const XResource<Pixmap> mask(display,
                                 XCreateBitmapFromData(display, window.get(),
                                                       reinterpret_cast<const char*>(bits.data()),
                                                       area.width, area.height),
                                 XFreePixmap);
    // The bounding shape replaces the window's rectangle with the mask, so only the masked pixels
    // cover the screen.
    XShapeCombineMask(display, window.get(), ShapeBounding, 0, 0, mask.get(), ShapeSet);
    return window;
}

// With a background pixmap, the screen copy is drawn first and the cursor over it, so soft edges
// blend with what lay beneath. Without one, SOURCE writes the cursor's alpha into the window as it
// is, for the compositing manager to blend.
void paint(Display* display, Drawable target, Visual* visual, const OverlayArea& area,
           cairo_surface_t* cursor, Pixmap background)
{
    CairoSurfacePtr surface(cairo_xlib_surface_create(display, target, visual, area.width, area.height));
    CairoPtr cr(cairo_create(surface.get()));
    if (background) {
        CairoSurfacePtr under(cairo_xlib_surface_create(display, background,
                                                   DefaultVisual(display, DefaultScreen(display)),
                                                   area.width, area.height));
        cairo_set_source_surface(cr.get(), under.get(), 0, 0);
        cairo_paint(cr.get());
    } else {
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    }
    cairo_set_source_surface(cr.get(), cursor, 0, 0);
    cairo_paint(cr.get());
    cairo_surface_flush(surface.get());
}

}  // namespace

std::unique_ptr<CursorOverlay> CursorOverlay::show(Display* display, double scale)
{
    if (!server_can_overlay(display))
        return nullptr;
    CursorImage image;
    int pointer_x = 0, pointer_y = 0;
    if (!read_cursor(display, image, pointer_x, pointer_y))
        return nullptr;
    const OverlayArea area = overlay_area(image, pointer_x, pointer_y, scale);
    CairoSurfacePtr scaled = scale_image(image, area);
    if (!scaled)
        return nullptr;

    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XVisualInfo alpha_visual{};
    // Only a 32-bit TrueColor visual carries an alpha channel.
    const bool has_alpha_visual = XMatchVisualInfo(display, screen, 32, TrueColor, &alpha_visual);
    const OverlayKind kind = overlay_kind(compositing_manager_runs(display), has_alpha_visual);

    std::unique_ptr<CursorOverlay> overlay(new CursorOverlay(display));
    // Errors of every request up to pop are caught here instead of ending the program.
    ErrorTrap trap;
    Visual* visual = DefaultVisual(display, screen);
    XResource<Pixmap> background;
    if (kind == OverlayKind::translucent) {
        visual = alpha_visual.visual;
        overlay->m_colormap = XResource<Colormap>(display, XCreateColormap(display, root, visual, AllocNone),
                                                  XFreeColormap);
        overlay->m_window =
            create_translucent_window(display, area, alpha_visual, overlay->m_colormap.get());
    } else {
        overlay->m_window = create_shaped_window(display, area, scaled.get());
        background = copy_screen(display, area);
    }
    const Window window = overlay->m_window.get();
    // Clicks and the cursor's own shape belong to the windows under the overlay.
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    mark_as_drag_image(display, window);
    // Painting follows mapping, because drawing into an unmapped window without backing store is
    // lost.
    XMapRaised(display, window);
    paint(display, window, visual, area, scaled.get(), background.get());
    // The screen copy is already painted into the window and is not needed any more.
    background.reset();
    // Hidden only after the overlay is painted, so that some cursor is always on the screen.
    XFixesHideCursor(display, root);
    overlay->m_cursor_hidden = true;
    // m_cursor_hidden is already set, so dropping the overlay on failure shows the cursor again
    // and frees the window.
    if (trap.pop() != 0)
        return nullptr;
    return overlay;
}

CursorOverlay::~CursorOverlay()
{
    ErrorTrap trap;
    // Only a cursor that show hid is shown again.
    if (m_cursor_hidden)
        XFixesShowCursor(m_display, DefaultRootWindow(m_display));
    // Inside the trap: the server may have dropped them already.
    m_window.reset();
    // The window goes before the colormap it was created with.
    m_colormap.reset();
    trap.pop();
}

}  // namespace shell::gtk
