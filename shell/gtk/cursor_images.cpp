/*
 * Loads themed cursors at a scaled size. load_scaled_cursor asks Xcursor for the theme's frames at
 * the scaled size; when the nearest frames the theme has are another size, it resamples them frame
 * by frame into new images owned by the returned pointer.
 */
#include "shell/gtk/cursor_images.h"

#include <algorithm>
#include <cmath>

namespace shell::gtk {

namespace {

// Larger cursors cost memory per frame and gain nothing on any real screen.
constexpr int largest_cursor = 512;

struct XcursorImageDestroy {
    void operator()(XcursorImage* image) const { ::XcursorImageDestroy(image); }
};
using CursorImagePtr = std::unique_ptr<XcursorImage, XcursorImageDestroy>;

int scaled(unsigned length, double factor)
{
    // At least one pixel, so a tiny factor never yields an empty image.
    return std::max(1, int(std::lround(length * factor)));
}

// Nearest-neighbour resampling: whole factors keep the theme's pixels exact.
CursorImagePtr resample(const XcursorImage& source, int nominal_size)
{
    // A 24-pixel theme cursor wanted at 48 gives factor 2: a 24 by 24 frame becomes 48 by 48, and
    // a hotspot at 4,4 moves to 8,8.
    const double factor = double(nominal_size) / source.size;
    const int width = scaled(source.width, factor);
    const int height = scaled(source.height, factor);
    CursorImagePtr image(XcursorImageCreate(width, height));
    if (!image)
        return nullptr;
    image->size = XcursorDim(nominal_size);
    // The hotspot is clamped inside the new image, since rounding can push it onto the width.
    image->xhot = XcursorDim(std::min<long>(std::lround(source.xhot * factor), width - 1));
    image->yhot = XcursorDim(std::min<long>(std::lround(source.yhot * factor), height - 1));
    image->delay = source.delay;
    for (int y = 0; y < height; ++y) {
        // Each target pixel reads the source pixel under its centre: at factor 2, target rows 0
        // and 1 both read source row 0.
        const unsigned from_y = std::min(unsigned((y + 0.5) / factor), source.height - 1);
        for (int x = 0; x < width; ++x) {
            const unsigned from_x = std::min(unsigned((x + 0.5) / factor), source.width - 1);
            image->pixels[y * width + x] = source.pixels[from_y * source.width + from_x];
        }
    }
    return image;
}

CursorImagesPtr resample(const XcursorImages& source, int nominal_size)
{
    CursorImagesPtr images(XcursorImagesCreate(source.nimage));
    if (!images)
        return nullptr;
    for (int i = 0; i < source.nimage; ++i) {
        CursorImagePtr frame = resample(*source.images[i], nominal_size);
        if (!frame)
            return nullptr;
        // nimage counts only the frames added so far, so a failure part-way frees just those
        // through the set's deleter.
        images->images[images->nimage++] = frame.release();
    }
    return images;
}

}  // namespace

CursorImagesPtr load_scaled_cursor(const char* name, const char* theme, int default_size,
                                   float scale)
{
    CursorImagesPtr normal(XcursorLibraryLoadImages(name, theme, default_size));
    if (!normal || normal->nimage < 1)
        return nullptr;
    if (scale == 1.0f)
        return normal;

    // Scale what the desktop actually draws: the theme's size nearest the default.
    const int normal_size = int(normal->images[0]->size);
    // The first frame's actual size is scaled and kept within 1 to 512.
    const int wanted = std::clamp(int(std::lround(normal_size * double(scale))), 1, largest_cursor);
    CursorImagesPtr nearest(XcursorLibraryLoadImages(name, theme, wanted));
    if (!nearest || nearest->nimage < 1)
        return nullptr;
    if (int(nearest->images[0]->size) == wanted)
        return nearest;
    return resample(*nearest, wanted);
}

}  // namespace shell::gtk
