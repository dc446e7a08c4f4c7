/*
 * Tests the tray status menu against the in-memory platform, plus the helpers beneath it: menu and
 * status item checks, the symbolic icon drawing and the watcher listing match. Each StatusMenu
 * test goes through run_with_status_menu. That helper builds the menu in the setup hook, then runs
 * one loop step in which the test picks menu entries and checks the windows. The exit code of the
 * loop shows whether anything asked it to end. The last tests call the shell functions directly
 * with chosen edge cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/status_menu.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shell/status_items.h"
#include "shell/tray.h"

namespace {

using shell::App;
using shell::MemoryPlatform;

// Stands for "nothing asked the loop to end": the memory loop otherwise gives 0.
constexpr int not_quit = 99;

// Uses the same compiled assets as the app, so the menu sees the real window list, including the
// one labelled "main".
shell::AppConfig test_config()
{
    return plovet::config::build_app_config(plovet::config::compiled_assets());
}

// built holds what build_status_menu returned. exit_code stays -1 unless the loop finishes with a
// value.
struct MenuRun {
    base::Outcome built;
    int exit_code = -1;
};

// Builds the status menu as the setup step does, then runs `step` inside the event loop.
MenuRun run_with_status_menu(std::function<void(MemoryPlatform&)> step,
                         shell::AppConfig config = test_config(),
                         std::string status_failure = {})
{
    MenuRun run;
    shell::AppBuilder builder;
    // The hook reports success even when the menu fails to build, so the loop still runs and the
    // failing-build test can read run.built.
    builder.set_setup_hook([&run](App& app) {
        run.built = plovet::app::build_status_menu(app);
        return base::Outcome::success();
    });
    auto platform = std::make_unique<MemoryPlatform>();
    // A non-empty text makes building the status item fail with that text, as the last StatusMenu
    // test checks.
    platform->status.fail_with = std::move(status_failure);
    platform->loop_step = [step = std::move(step)](MemoryPlatform& p) {
        // Asks to quit with not_quit before the step runs, so the loop ends after this single
        // step; a "quit" choice inside step then sets 0 in its place.
        p.quit_loop(not_quit);
        step(p);
    };
    auto result = shell::run_event_loop(std::move(builder), std::move(config), std::move(platform));
    EXPECT_TRUE(result.ok());
    // Keeps -1 when the loop itself failed, so no test can mistake that for a clean exit.
    run.exit_code = result.ok() ? result.value() : -1;
    return run;
}

TEST(StatusMenu, is_one_template_icon_with_the_tooltip_and_two_items_in_order)
{
    MenuRun run = run_with_status_menu([](MemoryPlatform& platform) {
        ASSERT_EQ(platform.status.items.size(), 1u);
        const shell::StatusItemSpec& shown = platform.status.items[0].options;

        ASSERT_EQ(shown.menu.size(), 2u);
        EXPECT_EQ(shown.menu[0].id, "open");
        EXPECT_EQ(shown.menu[0].text, "Open Plovet");
        EXPECT_TRUE(shown.menu[0].enabled);
        EXPECT_EQ(shown.menu[1].id, "quit");
        EXPECT_EQ(shown.menu[1].text, "Quit Plovet");
        EXPECT_TRUE(shown.menu[1].enabled);

        EXPECT_EQ(shown.tooltip, "Plovet");
        EXPECT_EQ(shown.app_name, "plovet");  // names the icon files and their folder
        EXPECT_TRUE(shown.icon_as_template);
        EXPECT_TRUE(shown.menu_on_left_click);
        EXPECT_EQ(shown.icon_width, 16);
        EXPECT_EQ(shown.icon_height, 16);
        // 16 x 16 pixels x 4 bytes (RGBA) = 1024.
        ASSERT_EQ(shown.icon_rgba.size(), 1024u);

        // A template carries its picture in the alpha channel: a shape, not a filled square.
        std::vector<std::uint8_t> alpha;
        // Starting at 3 and stepping by 4 picks the alpha byte of each RGBA pixel.
        for (std::size_t i = 3; i < shown.icon_rgba.size(); i += 4)
            alpha.push_back(shown.icon_rgba[i]);
        EXPECT_EQ(*std::ranges::min_element(alpha), 0);
        EXPECT_EQ(*std::ranges::max_element(alpha), 255);
    });
    EXPECT_TRUE(run.built.ok());
}

TEST(StatusMenu, open_shows_and_focuses_the_main_window)
{
    // Hidden (closed or a background start), and visible but without the focus.
    for (bool visible : {false, true}) {
        run_with_status_menu([visible](MemoryPlatform& platform) {
            platform.windows[0].visible = visible;
            // Puts the focus on another window first, so window 0 being focused afterwards can
            // only come from the menu's "open".
            platform.focus_window(3);
            platform.status.choose(0, "open");
            EXPECT_TRUE(platform.windows[0].visible);
            EXPECT_TRUE(platform.windows[0].focused);
            // Starts at 1 so every window but the main one is checked: "open" must not reveal
            // them.
            for (std::size_t i = 1; i < platform.windows.size(); ++i)
                EXPECT_FALSE(platform.windows[i].visible) << platform.windows[i].options.label;
        });
    }
}

TEST(StatusMenu, quit_ends_the_loop_with_status_zero_also_with_every_window_hidden)
{
    MenuRun run = run_with_status_menu([](MemoryPlatform& platform) {
        for (auto& window : platform.windows)
            window.visible = false;
        platform.status.choose(0, "quit");
    });
    EXPECT_EQ(run.exit_code, 0);
}

TEST(StatusMenu, an_id_that_is_only_close_to_one_of_the_two_does_nothing)
{
    // Case changes, surrounding spaces, prefixes and the menu labels all miss. Matching is exact
    // on the id, not on the text shown.
    for (const char* id : {"OPEN", "Open", "open ", " open", "opened", "ope", "QUIT", "quit ",
                           "quitt", "", "Open Plovet", "Quit Plovet"}) {
        MenuRun run = run_with_status_menu([id](MemoryPlatform& platform) {
            platform.windows[0].visible = false;
            platform.status.choose(0, id);
            EXPECT_FALSE(platform.windows[0].visible) << "[" << id << "]";
            EXPECT_FALSE(platform.windows[0].focused) << "[" << id << "]";
        });
        // not_quit, not 0, shows that none of these ids quit the loop.
        EXPECT_EQ(run.exit_code, not_quit) << "[" << id << "]";
    }
}

TEST(StatusMenu, open_without_a_main_window_does_nothing)
{
    auto config = test_config();
    // Without the window labelled "main", the menu must still build, and "open" must neither show
    // nor focus anything.
    std::erase_if(config.windows, [](const auto& window) { return window.label == "main"; });
    MenuRun run = run_with_status_menu(
        [](MemoryPlatform& platform) {
            platform.status.choose(0, "open");
            for (const auto& window : platform.windows)
                EXPECT_FALSE(window.visible || window.focused) << window.options.label;
        },
        std::move(config));
    EXPECT_TRUE(run.built.ok());
    EXPECT_EQ(run.exit_code, not_quit);
}

TEST(StatusMenu, a_status_item_that_cannot_be_built_fails_with_its_error)
{
    MenuRun run = run_with_status_menu(
        [](MemoryPlatform& platform) { EXPECT_TRUE(platform.status.items.empty()); }, test_config(),
        "no status area on this desktop");
    ASSERT_FALSE(run.built.ok());
    EXPECT_EQ(run.built.error().text, "no status area on this desktop");
}

// The shell operations under the menu refuse what the menu events could not carry.
TEST(Tray, refuses_items_without_ids_duplicate_ids_and_icons_of_the_wrong_size)
{
    shell::AppBuilder builder;
    builder.set_setup_hook([](App& app) {
        EXPECT_FALSE(shell::new_menu_item(app, "", "Nameless", true).ok());
        EXPECT_FALSE(shell::new_menu(app, {{"open", "Open", true}, {"open", "Open again", true}}).ok());
        // "open" and "Open" are both accepted, so ids are compared case-sensitively.
        EXPECT_TRUE(shell::new_menu(app, {{"open", "Open", true}, {"Open", "Open", true}}).ok());

        const std::vector<std::uint8_t> pixels(16 * 16 * 4);
        struct Case {
            std::size_t bytes;
            int width, height;
            bool ok;
        };
        // Size must equal width x height x 4: 1024 fits 16 x 16 and also 32 x 8. 16 x 15 needs
        // 960, so 1024 is refused. 1023 fits nothing, and an empty 0 x 0 icon is refused as well.
        for (const Case& c : {Case{1024, 16, 16, true}, Case{1023, 16, 16, false},
                              Case{1024, 32, 8, true}, Case{1024, 16, 15, false},
                              Case{0, 0, 0, false}}) {
            shell::StatusItemSpec options;
            options.icon_rgba = std::span(pixels).first(c.bytes);
            options.icon_width = c.width;
            options.icon_height = c.height;
            EXPECT_EQ(shell::build_status_item(app, std::move(options)).ok(), c.ok)
                << c.bytes << " bytes for " << c.width << " x " << c.height;
        }
        return base::Outcome::success();
    });
    auto result = shell::run_event_loop(std::move(builder), test_config(),
                                        std::make_unique<MemoryPlatform>());
    EXPECT_TRUE(result.ok());
}

// Runs of one opacity become one rectangle; transparent pixels none; the colour channels
// do not count, since panels recolour the shape.
TEST(SymbolicIcon, draws_each_run_of_one_opacity_as_one_grey_rectangle)
{
    // Row 0: a transparent pixel, a run of two at 255 and one at 128. Row 1: a run of two at 128,
    // a transparent pixel, and one at 1. That gives the four rects below, with 128/255 written as
    // 0.502 and 1/255 as 0.004. Full opacity gets no fill-opacity attribute.
    const std::uint8_t alpha[2][4] = {{0, 255, 255, 128}, {128, 128, 0, 1}};
    std::vector<std::uint8_t> black, coloured;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            black.insert(black.end(), {0, 0, 0, alpha[y][x]});
            coloured.insert(coloured.end(), {std::uint8_t(x * 60), 200, std::uint8_t(y * 90), alpha[y][x]});
        }
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"2\" viewBox=\"0 0 4 2\" "
        "shape-rendering=\"crispEdges\">\n"
        "  <rect x=\"1\" y=\"0\" width=\"2\" height=\"1\" fill=\"#bebebe\"/>\n"
        "  <rect x=\"3\" y=\"0\" width=\"1\" height=\"1\" fill=\"#bebebe\" fill-opacity=\"0.502\"/>\n"
        "  <rect x=\"0\" y=\"1\" width=\"2\" height=\"1\" fill=\"#bebebe\" fill-opacity=\"0.502\"/>\n"
        "  <rect x=\"3\" y=\"1\" width=\"1\" height=\"1\" fill=\"#bebebe\" fill-opacity=\"0.004\"/>\n"
        "</svg>\n";
    EXPECT_EQ(shell::symbolic_icon_svg(black, 4, 2), expected);
    // The coloured copy gives the same SVG, since only alpha is read.
    EXPECT_EQ(shell::symbolic_icon_svg(coloured, 4, 2), expected);

    const std::vector<std::uint8_t> clear(3 * 3 * 4, 0);
    // Fully transparent input yields no rect at all.
    EXPECT_EQ(shell::symbolic_icon_svg(clear, 3, 3).find("<rect"), std::string::npos);
}

TEST(WatcherListing, each_watchers_form_of_our_item_counts_and_nothing_else_does)
{
    const std::string name = ":1.15";
    const std::string path = "/org/ayatana/NotificationItem/plovet";
    struct Case {
        std::string entry;
        bool listed;
    };
    const Case cases[] = {
        {":1.15", true},                                            // the bare bus name
        {":1.15/org/ayatana/NotificationItem/plovet", true},        // KDE, XFCE
        {":1.15@/org/ayatana/NotificationItem/plovet", true},       // GNOME's extension
        {":1.16/org/ayatana/NotificationItem/plovet", false},       // another name's item
        {":1.16@/org/ayatana/NotificationItem/plovet", false},
        {":1.1", false},                                            // a prefix of our name
        {":1.1/org/ayatana/NotificationItem/plovet", false},
        {":1.150", false},                                          // our name as its prefix
        {":1.150@/org/ayatana/NotificationItem/plovet", false},
        {":1.15/org/ayatana/NotificationItem/plovet_2", false},     // the wrong path
        {":1.15@/org/ayatana/NotificationItem/other", false},
        {":1.15/StatusNotifierItem", false},
        {":1.15/org/ayatana/NotificationItem/plovet/Menu", false},
        {":1.15@", false},
        {":1.15@@/org/ayatana/NotificationItem/plovet", false},
        {"/org/ayatana/NotificationItem/plovet", false},
        {"org.kde.StatusNotifierItem-4242-1", false},
        {"", false},
    };
    // An entry counts only as the bare name, name + path, or name + "@" + path, with both parts
    // matching exactly. Longer or shorter names and paths, a doubled or dangling "@", and a path
    // alone are refused.
    for (const auto& c : cases)
        EXPECT_EQ(shell::watcher_lists_item(c.entry, name, path), c.listed) << c.entry;
    // Without a name of our own nothing is ours.
    EXPECT_FALSE(shell::watcher_lists_item(path, "", path));
}

}  // namespace
