/*
 * Tests the pure helpers behind the enlarged cursor overlay: where the overlay goes so the hot
 * spot stays on the pointer, how pixels become a row-padded 1-bit outline mask, and when the
 * overlay can be a translucent window.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/logic/cursor_images.h"

namespace {

using shell::CursorImage;
using shell::opaque_bits;
using shell::overlay_area;
using shell::overlay_kind;
using shell::OverlayKind;

// Builds a cursor with blank pixels; only its size and hot spot matter here.
CursorImage image(int width, int height, int xhot, int yhot)
{
    return {width, height, xhot, yhot, std::vector<std::uint32_t>(std::size_t(width) * height)};
}

// With the pointer at (600, 450), x is 600 minus the scaled hot x. For the first case, 600 − 11·4
// = 556 and 450 − 12·4 = 402.
TEST(CursorOverlay, the_enlarged_cursor_keeps_its_hot_spot_on_the_pointer)
{
    struct Case {
        const char* name;
        CursorImage cursor;
        double scale;
        int x, y, width, height;
    };
    // At scale 1.5, the hot spot (7, 3) becomes (10.5, 4.5), which rounds to (11, 5), giving x =
    // 589 and y = 445. The huge cursor's width is capped, while its height of 2·4 = 8 is not.
    const Case cases[] = {
        {"a text cursor hot in its middle", image(24, 24, 11, 12), 4.0, 556, 402, 96, 96},
        {"an arrow hot at its corner", image(48, 48, 0, 0), 4.0, 600, 450, 192, 192},
        {"a hot spot between pixels rounds half up", image(24, 20, 7, 3), 1.5, 589, 445, 36, 30},
        {"scale 1 is the cursor itself", image(32, 32, 5, 9), 1.0, 595, 441, 32, 32},
        {"a huge cursor is capped", image(1000, 2, 0, 1), 4.0, 600, 446, shell::largest_overlay, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto area = overlay_area(c.cursor, 600, 450, c.scale);
        EXPECT_EQ(area.x, c.x);
        EXPECT_EQ(area.y, c.y);
        EXPECT_EQ(area.width, c.width);
        EXPECT_EQ(area.height, c.height);
    }
}

// Uses a 10 × 2 image with a row stride of 12 pixels, so each row needs two bytes of bits.
TEST(CursorOverlay, the_outline_takes_the_pixels_at_least_half_opaque_in_x_bitmap_order)
{
    // 10 x 2 pixels in rows of 12 (the last two of each row lie outside the image).
    const std::uint32_t opaque = 0xff000000, half = 0x80404040, under_half = 0x7fffffff;
    const std::uint32_t coloured_but_clear = 0x00ffffff;
    std::vector<std::uint32_t> pixels(24, 0);
    pixels[0] = opaque;
    pixels[3] = half;
    pixels[4] = under_half;
    pixels[5] = coloured_but_clear;
    pixels[9] = opaque;   // first pixel of the second byte
    pixels[10] = opaque;  // row padding: ignored
    pixels[12 + 7] = half;
    pixels[12 + 8] = opaque;

    // The arguments are pixels, width, height and row stride.
    const std::vector<unsigned char> bits = opaque_bits(pixels.data(), 10, 2, 12);

    // Bits fill least significant first and each row starts on a new byte. Row one sets pixels 0
    // and 3 (0b1001) and pixel 9 (bit 1 of the next byte). Row two sets pixel 7 and pixel 8. An
    // alpha of 0x80 counts, while 0x7f and 0x00 do not.
    EXPECT_EQ(bits, (std::vector<unsigned char>{0b0000'1001, 0b10, 0b1000'0000, 0b01}));
}

// A translucent window needs both arguments to be true; any other case gives a shaped window.
TEST(CursorOverlay, only_a_running_compositing_manager_with_an_alpha_visual_gets_a_translucent_window)
{
    EXPECT_EQ(overlay_kind(true, true), OverlayKind::translucent);
    EXPECT_EQ(overlay_kind(true, false), OverlayKind::shaped);
    EXPECT_EQ(overlay_kind(false, true), OverlayKind::shaped);
    EXPECT_EQ(overlay_kind(false, false), OverlayKind::shaped);
}

}  // namespace
