// What the find-cursor test needs of the X server, as a second client:
//   plovet-cursor-probe image
//       the cursor drawn now: "<width> <height> <xhot> <yhot> <pixels>", the premultiplied ARGB
//       pixels as 8 hex digits each, row by row
//   plovet-cursor-probe window <x> <y> <width> <height> <cursor>
//       maps a plain window whose cursor is the core "xterm" cursor or, for "<name>@<size>",
//       the Adwaita cursor of that name at that size; "ready" once it is on the screen, until
//       standard input closes
//   plovet-cursor-probe watch <x> <y> <width> <height> <ms>
//       for that long, what of that screen area (cut to the screen) differs from how it looked at the start:
//       "<elapsed ms> <left> <top> <right> <bottom>" (right and bottom exclusive) or
//       "<elapsed ms> none", at once and at every change
//   plovet-cursor-probe own-selection <name>
//       holds the selection, as a compositing manager holds its own; "ready", until standard
//       input closes
//   plovet-cursor-probe selection-owner <name>
//       the window that holds the selection, 0 for none
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroy {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroy>;

void wait_for_stdin_to_close()
{
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

int print_image(Display* display)
{
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base))
        return 1;
    std::unique_ptr<XFixesCursorImage, decltype(&XFree)> image(XFixesGetCursorImage(display), &XFree);
    if (!image)
        return 1;
    std::printf("%u %u %u %u ", image->width, image->height, image->xhot, image->yhot);
    for (unsigned i = 0; i < unsigned(image->width) * image->height; ++i)
        std::printf("%08lx", image->pixels[i] & 0xffffffffUL);
    std::printf("\n");
    return 0;
}

Cursor load_cursor(Display* display, const std::string& wanted)
{
    if (wanted == "xterm")
        return XCreateFontCursor(display, XC_xterm);
    const auto at = wanted.find('@');
    if (at == std::string::npos)
        return 0;
    XcursorSetTheme(display, "Adwaita");
    XcursorSetDefaultSize(display, std::atoi(wanted.c_str() + at + 1));
    return XcursorLibraryLoadCursor(display, wanted.substr(0, at).c_str());
}

int show_window(Display* display, int x, int y, int width, int height, const std::string& wanted)
{
    const Cursor cursor = load_cursor(display, wanted);
    if (!cursor) {
        std::fprintf(stderr, "no cursor %s\n", wanted.c_str());
        return 1;
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x3366cc;  // neither the black nor the white of cursors
    attributes.cursor = cursor;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWCursor, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    wait_for_stdin_to_close();
    return 0;
}

struct Box {
    int left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

std::optional<Box> differences(const XImage& now, const XImage& then)
{
    const int bytes = now.bits_per_pixel / 8;
    std::optional<Box> box;
    for (int y = 0; y < now.height; ++y) {
        const char* a = now.data + y * now.bytes_per_line;
        const char* b = then.data + y * then.bytes_per_line;
        if (std::memcmp(a, b, std::size_t(now.width) * bytes) == 0)
            continue;
        for (int x = 0; x < now.width; ++x) {
            if (std::memcmp(a + x * bytes, b + x * bytes, bytes) == 0)
                continue;
            if (!box)
                box = Box{x, y, x + 1, y + 1};
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x + 1);
            box->bottom = y + 1;
        }
    }
    return box;
}

int watch(Display* display, int x, int y, int width, int height, long milliseconds)
{
    const Window root = DefaultRootWindow(display);
    // Only the part on the screen can be read.
    const int screen = DefaultScreen(display);
    const int right = std::min(x + width, DisplayWidth(display, screen));
    const int bottom = std::min(y + height, DisplayHeight(display, screen));
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = right - x;
    height = bottom - y;
    if (width <= 0 || height <= 0)
        return 1;
    auto grab = [&] { return ImagePtr(XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap)); };
    const ImagePtr start_image = grab();
    if (!start_image)
        return 1;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(milliseconds);
    bool first = true;
    std::optional<Box> shown;
    for (auto now = start; now < end; now = Clock::now()) {
        const ImagePtr image = grab();
        if (!image)
            return 1;
        std::optional<Box> box = differences(*image, *start_image);
        if (box)
            *box = Box{box->left + x, box->top + y, box->right + x, box->bottom + y};
        if (first || box != shown) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
            if (box)
                std::printf("%lld %d %d %d %d\n", static_cast<long long>(elapsed.count()),
                            box->left, box->top, box->right, box->bottom);
            else
                std::printf("%lld none\n", static_cast<long long>(elapsed.count()));
            std::fflush(stdout);
            shown = box;
            first = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return 0;
}

int own_selection(Display* display, const char* name)
{
    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, name, False);
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    if (XGetSelectionOwner(display, selection) != owner)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    wait_for_stdin_to_close();
    return 0;
}

int print_selection_owner(Display* display, const char* name)
{
    std::printf("%lu\n", XGetSelectionOwner(display, XInternAtom(display, name, False)));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "image" && argc == 2)
        return print_image(display.get());
    if (mode == "window" && argc == 7)
        return show_window(display.get(), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                           std::atoi(argv[5]), argv[6]);
    if (mode == "watch" && argc == 7)
        return watch(display.get(), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]), std::atol(argv[6]));
    if (mode == "own-selection" && argc == 3)
        return own_selection(display.get(), argv[2]);
    if (mode == "selection-owner" && argc == 3)
        return print_selection_owner(display.get(), argv[2]);
    std::fprintf(stderr,
                 "usage: %s image | window <x> <y> <width> <height> <cursor> |"
                 " watch <x> <y> <width> <height> <ms> | own-selection <name> |"
                 " selection-owner <name>\n",
                 argv[0]);
    return 2;
}
