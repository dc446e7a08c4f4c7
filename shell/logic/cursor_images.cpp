#include "shell/logic/cursor_images.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

constexpr std::uint32_t half_opaque = 0x80;

int scaled_length(int length, double scale)
{
    // Lengths are kept within 1 and largest_overlay, so an empty image still gives a one-pixel
    // overlay.
    return int(std::clamp(std::lround(length * scale), 1L, long(largest_overlay)));
}

}  // namespace

OverlayArea overlay_area(const CursorImage& image, int pointer_x, int pointer_y, double scale)
{
    // The hotspot is scaled too, so it stays under the pointer. A hotspot x of 4 at scale 2 with
    // pointer x 100 puts the left edge at 92.
    return {pointer_x - int(std::lround(image.xhot * scale)),
            pointer_y - int(std::lround(image.yhot * scale)), scaled_length(image.width, scale),
            scaled_length(image.height, scale)};
}

std::vector<unsigned char> opaque_bits(const std::uint32_t* pixels, int width, int height,
                                       int stride)
{
    // Rows are padded to whole bytes, so width 10 takes 2 bytes per row.
    const int row_bytes = (width + 7) / 8;
    std::vector<unsigned char> bits(std::size_t(row_bytes) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha sits in the top byte. Pixels at or above half_opaque set their bit, least
            // significant bit first within each byte.
            if ((pixels[y * stride + x] >> 24) >= half_opaque)
                bits[y * row_bytes + x / 8] |= (1u << (x % 8));
        }
    }
    return bits;
}

OverlayKind overlay_kind(bool compositing_manager, bool alpha_visual)
{
    return compositing_manager && alpha_visual ? OverlayKind::translucent : OverlayKind::shaped;
}

}  // namespace shell
