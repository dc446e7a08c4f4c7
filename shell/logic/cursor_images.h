#pragma once

#include <cstdint>
#include <vector>

namespace shell {

// A cursor's picture as the server draws it: premultiplied ARGB pixels row by row, and the hot
// spot, the pixel whose top-left corner sits on the pointer.
struct CursorImage {
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    std::vector<std::uint32_t> pixels;
};

// Screen rectangle of a cursor drawn `scale` times as large with its hot spot kept on the
// pointer. Never empty, and never larger than `largest_overlay` on a side.
struct OverlayArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
constexpr int largest_overlay = 2048;
OverlayArea overlay_area(const CursorImage& image, int pointer_x, int pointer_y, double scale);

// One bit per pixel, set where the pixel is at least half opaque, in the layout X bitmaps take:
// rows padded to whole bytes, the leftmost pixel in the lowest bit. `stride` counts pixels.
std::vector<unsigned char> opaque_bits(const std::uint32_t* pixels, int width, int height,
                                       int stride);

// How the enlarged cursor is kept to its own pixels: a window with alpha only helps where a
// compositing manager blends it, otherwise the window is cut to the cursor's outline.
enum class OverlayKind { translucent, shaped };
OverlayKind overlay_kind(bool compositing_manager, bool alpha_visual);

}  // namespace shell
