// Prints the size of the cursor the X server draws now, read back with XFixes.
//   plovet-cursor-size               "<width> <height>"
//   plovet-cursor-size --watch <ms>  "<elapsed ms> <width> <height>" at once and at every change,
//                                    for that long
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

// Closes the connection when main returns, on every return path after the display opens.
struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Gives nullopt when the server returns no cursor image; the image is released with XFree once the
// size is copied out.
std::optional<std::pair<unsigned, unsigned>> cursor_size(Display* display)
{
    std::unique_ptr<XFixesCursorImage, decltype(&XFree)> image(XFixesGetCursorImage(display), &XFree);
    if (!image)
        return std::nullopt;
    return std::pair<unsigned, unsigned>{image->width, image->height};
}

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    // Checked once here, so cursor_size can ask XFixes for the image on every poll without
    // checking again.
    if (!XFixesQueryExtension(display.get(), &event_base, &error_base)) {
        std::fprintf(stderr, "the display has no XFixes\n");
        return 1;
    }

    if (argc == 1) {
        auto size = cursor_size(display.get());
        if (!size)
            return 1;
        std::printf("%u %u\n", size->first, size->second);
        return 0;
    }
    // Any other argument count, or a first argument other than --watch, is a usage error with
    // status 2.
    if (argc != 3 || std::strcmp(argv[1], "--watch") != 0) {
        std::fprintf(stderr, "usage: %s [--watch <ms>]\n", argv[0]);
        return 2;
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // atol gives 0 for text that is not a number, so end equals start, the loop never runs, and
    // nothing is printed before status 0.
    const auto end = start + std::chrono::milliseconds(std::atol(argv[2]));
    std::optional<std::pair<unsigned, unsigned>> shown;
    // The first pass uses start itself, so the first size prints with elapsed 0; shown starts
    // empty, so that first readable size always prints.
    for (auto now = start; now < end; now = Clock::now()) {
        auto size = cursor_size(display.get());
        // A failed read prints nothing and leaves shown as it was, so the next good read is
        // compared with the last size printed.
        if (size && size != shown) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
            std::printf("%lld %u %u\n", static_cast<long long>(elapsed.count()), size->first,
                        size->second);
            std::fflush(stdout);
            shown = size;
        }
        // Polling every 2 ms means a size that lasts less than that may never be printed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}
