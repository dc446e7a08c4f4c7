/*
 * Checks the fixed application configuration and the version parser. The window table test
 * compares each window, in order, with one expected row. The identity test builds the full config
 * from the compiled assets. The two parse_version tests list strings that must parse to a given
 * Version and strings that must be refused.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/asset_tables.h"
#include "config/version.h"

namespace {

using plovet::config::parse_version;
using shell::Version;

TEST(AppConfig, window_table_gives_labels_titles_sizes_and_visibility_in_order)
{
    // Holds only the fields that differ from one window to another; the shared ones are checked
    // the same way for every window inside the loop.
    struct Row {
        const char* label;
        const char* title;
        double width, height, min_width, min_height;
        bool visible;
    };
    const Row expected[] = {
        {"main", "Plovet", 760, 750, 620, 600, true},
        {"json-formatter", "JSON Formatter", 800, 760, 650, 600, false},
        {"color-picker", "Color Picker", 560, 680, 480, 580, false},
        {"kill-port", "Kill Port", 720, 620, 580, 450, false},
    };
    auto windows = plovet::config::window_table();
    // ASSERT rather than EXPECT, so that the loop never reads past the end of expected when the
    // sizes differ.
    ASSERT_EQ(windows.size(), std::size(expected));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& w = windows[i];
        // Labels any failure inside this pass with the window's label.
        SCOPED_TRACE(w.label);
        EXPECT_EQ(w.label, expected[i].label);
        EXPECT_EQ(w.title, expected[i].title);
        EXPECT_EQ(w.url, "index.html");
        EXPECT_EQ(w.width, expected[i].width);
        EXPECT_EQ(w.height, expected[i].height);
        EXPECT_EQ(w.min_width, expected[i].min_width);
        EXPECT_EQ(w.min_height, expected[i].min_height);
        EXPECT_EQ(w.visible, expected[i].visible);
        // Resizable with no upper limit, placed by the system.
        EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
        // Every maximum size and position is zero or false, and so is center.
        EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y || w.center);
    }
}

TEST(AppConfig, identity_and_bundle_icons)
{
    auto config = plovet::config::build_app_config(plovet::config::compiled_assets());
    EXPECT_EQ(config.identity.product_name, "Plovet");
    EXPECT_EQ(config.identity.identifier, "com.ravek.plovet");
    EXPECT_EQ(config.identity.version_text, "0.1.0");
    EXPECT_EQ(config.identity.version, (Version{0, 1, 0, "", ""}));
    EXPECT_EQ(config.bundle_icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                        "icons/128x128@2x.png", "icons/icon.icns",
                                        "icons/icon.ico"}));
    // Four bytes for each pixel of a 32 by 32 icon: 4096 bytes.
    EXPECT_EQ(config.default_window_icon.size(), 32u * 32u * 4u);
    EXPECT_FALSE(config.security.content_security_policy);
}

TEST(ParseVersion, reads_semantic_versions)
{
    EXPECT_EQ(parse_version("0.1.0"), (Version{0, 1, 0, "", ""}));
    EXPECT_EQ(parse_version("10.20.30"), (Version{10, 20, 30, "", ""}));
    // The prerelease part comes after '-' and the build part after '+'; either may appear without
    // the other, as the next line shows.
    EXPECT_EQ(parse_version("1.0.0-alpha.1+build.5"), (Version{1, 0, 0, "alpha.1", "build.5"}));
    EXPECT_EQ(parse_version("1.0.0+001"), (Version{1, 0, 0, "", "001"}));
}

TEST(ParseVersion, refuses_what_is_not_a_semantic_version)
{
    // These cover missing or extra parts, leading zeros ("01", "00", and the numeric prerelease
    // "01"), an empty prerelease, build or dot-separated identifier, surrounding spaces, a sign,
    // and a number too large for a 64-bit integer.
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01",
                             "1.0.0+", "1.0.0-a..b", "a.b.c", " 1.0.0", "1.0.0 ", "-1.0.0",
                             "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
}

}  // namespace
