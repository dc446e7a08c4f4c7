/*
 * Tests the shell's App on a MemoryPlatform. It covers the launch key that page calls must carry,
 * window creation order, state looked up by type, routing of window events and page commands, exit
 * codes, and how failures in setup or in opening the platform end a run. run_app builds the App,
 * runs one loop step inside the event loop and returns the exit code, or -1 when the run fails. A
 * page call is refused for a wrong launch key or when the grants do not allow it; otherwise the
 * command handler answers it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/setup.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/launch_key.h"
#include "shell/memory/memory_platform.h"
#include "shell/services/global_shortcut.h"

namespace {

using shell::App;
using shell::AppBuilder;
using shell::MemoryPlatform;

shell::AppConfig test_config()
{
    return plovet::config::build_app_config(plovet::config::compiled_assets());
}

// Builds an application on a memory platform and runs `step` inside its event loop.
int run_app(AppBuilder builder, std::function<void(MemoryPlatform&)> step,
            shell::AppConfig config = test_config())
{
    auto platform = std::make_unique<MemoryPlatform>();
    platform->loop_step = std::move(step);
    auto result = shell::run_event_loop(std::move(builder), std::move(config), std::move(platform));
    EXPECT_TRUE(result.ok());
    // -1 marks a failed run, and the EXPECT above has already reported it.
    return result.ok() ? result.value() : -1;
}

TEST(LaunchKey, is_twenty_characters_of_z85)
{
    // The 85 characters of the Z85 alphabet: ten digits, 26 lower-case letters, 26 upper-case
    // letters and 23 symbols.
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string key = shell::draw_launch_key();
        // Z85 turns each 4 bytes into 5 characters, so 20 characters carry 16 bytes.
        ASSERT_EQ(key.size(), 20u);
        EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
        seen.insert(key);
    }
    // Twenty draws must give twenty different keys.
    EXPECT_EQ(seen.size(), 20u);  // drawn anew each time
}

TEST(LaunchKey, z85_matches_the_reference_vector)
{
    // The example of the ZeroMQ Base-85 definition.
    const std::uint8_t data[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    // Eight bytes make two 4-byte groups, so they encode to ten characters.
    EXPECT_EQ(shell::z85_encode(data), "HelloWorld");
}

TEST(App, creates_the_windows_in_order_then_runs_the_setup_hook)
{
    std::vector<std::string> seen_at_setup;
    AppBuilder builder;
    // Records each window's label with + for visible or - for hidden, in the order app.windows()
    // gives.
    builder.set_setup_hook([&](App& app) {
        for (const auto& window : app.windows())
            seen_at_setup.push_back(window->label() + (window->is_visible() ? "+" : "-"));
        return base::Outcome::success();
    });
    run_app(std::move(builder), [](MemoryPlatform&) {});
    // Only main starts visible, and the tool windows are created hidden in configuration order.
    // This order is why window 3 is kill-port in the tests below.
    EXPECT_EQ(seen_at_setup, (std::vector<std::string>{"main+", "json-formatter-",
                                                       "color-picker-", "kill-port-"}));
}

TEST(App, state_is_found_by_type_as_the_same_object)
{
    struct Counter {
        int value = 0;
    };
    auto counter = std::make_shared<Counter>();
    AppBuilder builder;
    // The state is held through a shared_ptr, so the lookup below can be compared with this
    // object's address.
    builder.add_app_state(counter);
    builder.add_app_state(std::make_shared<Counter>());  // a second of the type is refused
    Counter* found = nullptr;
    builder.set_setup_hook([&](App& app) {
        found = app.find_app_state<Counter>();
        return base::Outcome::success();
    });
    run_app(std::move(builder), [](MemoryPlatform&) {});
    // The second add was dropped, so the lookup returns the first object itself.
    EXPECT_EQ(found, counter.get());
}

TEST(App, closing_any_window_hides_it_and_the_loop_goes_on)
{
    AppBuilder builder;
    // Uses the program's own window-event hook.
    builder.set_window_event_hook(plovet::app::handle_window_event);
    run_app(std::move(builder), [](MemoryPlatform& platform) {
        for (shell::WindowId id = 0; id < platform.windows.size(); ++id) {
            platform.windows[id].visible = true;
            // Every window is visited in turn, so a close request must leave both the loop and the
            // other windows in place.
            EXPECT_FALSE(platform.send_window_event(id, shell::WindowEvent::Kind::CloseRequested));
            EXPECT_FALSE(platform.windows[id].visible) << platform.windows[id].options.label;
        }
        // Other events change nothing.
        platform.windows[0].visible = true;
        platform.send_window_event(0, shell::WindowEvent::Kind::Focused);
        EXPECT_TRUE(platform.windows[0].visible);
    });
}

TEST(App, a_background_start_hides_the_main_window)
{
    for (bool background : {false, true}) {
        AppBuilder builder;
        builder.add_service(shell::GlobalShortcutService::create());
        // setup_app gets the background flag. The shortcut service is added above because setup
        // fails without it.
        builder.set_setup_hook([background](App& app) { return plovet::app::setup_app(app, background); });
        run_app(std::move(builder), [background](MemoryPlatform& platform) {
            EXPECT_EQ(platform.windows[0].visible, !background);
            for (std::size_t i = 1; i < platform.windows.size(); ++i)
                EXPECT_FALSE(platform.windows[i].visible);
        });
    }
}

TEST(App, every_page_call_gets_one_answer)
{
    AppBuilder builder;
    std::string key;
    builder.set_setup_hook([&](App& app) {
        // Keeps the running instance's launch key so the page calls below can present it.
        key = app.launch_key();
        return base::Outcome::success();
    });
    // Returning false makes the shell answer "Command ... not found"; true means the handler has
    // already responded.
    builder.set_command_handler([](App&, shell::CommandCall& call) {
        if (call.name() != "echo")
            return false;
        // The reply body is serialised JSON with its keys in sorted order, which is why args comes
        // before window in the expected text.
        call.respond(shell::CommandReply::value({{"window", call.window_label()}, {"args", call.args()}}));
        return true;
    });
    run_app(std::move(builder), [&](MemoryPlatform& platform) {
        // Window 3 is kill-port, so the echo names that label.
        auto echoed = platform.send_page_call(3, "echo", {{"a", 1}}, key);
        EXPECT_TRUE(echoed.ok);
        EXPECT_EQ(echoed.body, R"({"args":{"a":1},"window":"kill-port"})");

        auto unknown = platform.send_page_call(0, "list_port", nlohmann::json::object(), key);
        EXPECT_FALSE(unknown.ok);
        EXPECT_EQ(unknown.body, "Command list_port not found");

        // Even a known command is refused with a wrong launch key, and the error text mentions the
        // launch key.
        auto wrong_key = platform.send_page_call(0, "echo", nlohmann::json::object(), "not-the-key");
        EXPECT_FALSE(wrong_key.ok);
        EXPECT_NE(wrong_key.body.find("launch key"), std::string::npos) << wrong_key.body;

        // With the fifth argument false, the access check refuses echo even though the key is
        // right and the command exists.
        auto foreign = platform.send_page_call(0, "echo", nlohmann::json::object(), key, false);
        EXPECT_FALSE(foreign.ok);
        EXPECT_EQ(foreign.body, "Command echo not allowed by ACL");

        // Shell commands pass the grants first: granted to "main", refused to "kill-port".
        auto granted = platform.send_page_call(0, "plugin:window|title", nlohmann::json::object(), key);
        // Granted to main, so the call passes the grants and then finds that this shell does not
        // implement the command.
        EXPECT_EQ(granted.body, "Command plugin:window|title is not available in this shell");
        auto refused = platform.send_page_call(3, "plugin:event|listen", nlohmann::json::object(), key);
        EXPECT_EQ(refused.body, "Command plugin:event|listen not allowed by ACL");
    });
}

TEST(App, quitting_gives_the_exit_code)
{
    AppBuilder builder;
    // quit_loop ends the loop, and its argument becomes the value run_app returns.
    int code = run_app(std::move(builder), [](MemoryPlatform& platform) { platform.quit_loop(0); });
    EXPECT_EQ(code, 0);
}

TEST(AppDeathTest, a_failed_setup_step_ends_the_program_with_its_error)
{
    // Re-runs the binary in the child, as in the other death tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AppBuilder builder;
    builder.set_setup_hook([](App&) { return base::Outcome(base::Error{"RegisterEventHotKey failed for KeyC"}); });
    // A setup-hook error ends the program with its text after two fixed prefixes.
    EXPECT_DEATH(run_app(std::move(builder), [](MemoryPlatform&) {}),
                 "Failed to setup app: error encountered during setup hook: RegisterEventHotKey "
                 "failed for KeyC");
}

TEST(App, a_platform_that_cannot_open_fails_the_build)
{
    auto platform = std::make_unique<MemoryPlatform>();
    // A set open_error makes the platform fail to open, and the result carries the text unchanged.
    platform->open_error = "failed to initialise GTK: cannot open the display";
    auto result = shell::run_event_loop(AppBuilder(), test_config(), std::move(platform));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, "failed to initialise GTK: cannot open the display");
}

}  // namespace
