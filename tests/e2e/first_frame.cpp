// Waits for a top-level window of the given role to map, then, at each of the given times
// after the map, reads its pixels from the X server and prints one line of what it shows:
//   plovet-first-frame <role> <ms>...
//     "<ms> <pixels> <light pixels> <pixels of #1C1C1E> <most common colour as #RRGGBB>"
// Light means every channel at 0xE0 or above, as the toolkit's own #F6F5F4 is.
// Start it before the program, so that the map itself is seen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

std::string role_of(Display* display, Window window)
{
    Atom role = XInternAtom(display, "WM_WINDOW_ROLE", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, role, 0, 256, False, XA_STRING, &type, &format, &count, &after,
                           &data) != Success || !data)
        return {};
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
}

unsigned channel(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return unsigned((pixel >> shift) & mask) * 255 / unsigned(mask ? mask : 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: plovet-first-frame <role> <ms>...\n");
        return 2;
    }
    const std::string wanted = argv[1];
    std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    Display* d = display.get();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != MapNotify || role_of(d, event.xmap.window) != wanted)
            continue;
        const auto mapped = std::chrono::steady_clock::now();
        for (int arg = 2; arg < argc; ++arg) {
        std::this_thread::sleep_until(mapped + std::chrono::milliseconds(std::atoi(argv[arg])));
        XWindowAttributes attributes;
        XGetWindowAttributes(d, event.xmap.window, &attributes);
        XImage* image = XGetImage(d, event.xmap.window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (!image) {
            std::fprintf(stderr, "cannot read the window\n");
            return 1;
        }
        long light = 0, background = 0;
        std::map<unsigned, long> colours;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                unsigned r = channel(pixel, image->red_mask), g = channel(pixel, image->green_mask),
                         b = channel(pixel, image->blue_mask);
                if (r >= 0xE0 && g >= 0xE0 && b >= 0xE0)
                    ++light;
                ++colours[r << 16 | g << 8 | b];
                if (r == 0x1C && g == 0x1C && b == 0x1E)
                    ++background;
            }
        }
        auto common = colours.begin();
        for (auto it = colours.begin(); it != colours.end(); ++it)
            if (it->second > common->second)
                common = it;
        std::printf("%s %ld %ld %ld #%06X\n", argv[arg], long(image->width) * image->height, light, background,
                    colours.empty() ? 0u : common->first);
        XDestroyImage(image);
        }
        return 0;
    }
}
