/*
 * Drives the event plugin's page commands through an application on a memory platform, and checks
 * which page callbacks each event reaches. Each test hands a step to with_app, which gets the
 * running App from the setup hook and the platform from the loop step. Pages call
 * plugin:event|listen, unlisten and emit with the app's launch key. What the app sends back to
 * pages is read from platform.page_callbacks in delivery order. Listeners are told apart by
 * window, target kind and the handler number the page chose.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"

namespace {

using shell::App;
using shell::AppBuilder;
using shell::MemoryPlatform;
using nlohmann::json;

// Runs `step` inside the event loop of an application on a memory platform.
void with_app(std::function<void(App&, MemoryPlatform&)> step)
{
    // The platform is moved into run_event_loop below, so step reaches it only through the
    // loop_step argument.
    auto platform = std::make_unique<MemoryPlatform>();
    App* app = nullptr;
    AppBuilder builder;
    // The hook stores the running App for the loop step; step dereferences app, so it relies on
    // setup having stored it first.
    builder.set_setup_hook([&](App& a) {
        app = &a;
        return base::Outcome::success();
    });
    platform->loop_step = [&](MemoryPlatform& p) { step(*app, p); };
    auto result = shell::run_event_loop(
        std::move(builder), plovet::config::build_app_config(plovet::config::compiled_assets()),
        std::move(platform));
    ASSERT_TRUE(result.ok());
}

// The tests pair main_window with the label "main" and color_window with "color-picker".
constexpr shell::WindowId main_window = 0, color_window = 2;

TEST(EventModule, a_listener_hears_native_events_until_it_unlistens)
{
    with_app([](App& app, MemoryPlatform& platform) {
        auto listen = platform.send_page_call(
            color_window, "plugin:event|listen",
            {{"event", "color-picked"}, {"target", {{"kind", "Any"}}}, {"handler", 7}}, app.launch_key());
        ASSERT_TRUE(listen.ok) << listen.body;
        // The listen reply's body is the new listener's id as JSON; each callback echoes it, and
        // unlisten takes it back.
        const auto id = json::parse(listen.body).get<std::uint32_t>();

        const json payload = {{"hex", "#0A84FF"}, {"red", 10}, {"green", 132}, {"blue", 255}};
        app.emit("color-picked", payload);
        // An event of another name must not reach the listener, so exactly one callback is
        // expected.
        app.emit("something-else", payload);
        ASSERT_EQ(platform.page_callbacks.size(), 1u);
        EXPECT_EQ(platform.page_callbacks[0].window, color_window);
        EXPECT_EQ(platform.page_callbacks[0].callback, 7u);
        // A callback carries the event name, the listener's id and the payload exactly as emitted.
        EXPECT_EQ(json::parse(platform.page_callbacks[0].json),
                  (json{{"event", "color-picked"}, {"id", id}, {"payload", payload}}));

        auto unlisten = platform.send_page_call(color_window, "plugin:event|unlisten",
                                                {{"event", "color-picked"}, {"eventId", id}},
                                                app.launch_key());
        EXPECT_TRUE(unlisten.ok) << unlisten.body;
        // After unlisten the same emit adds nothing, so the count stays at the single earlier
        // callback.
        app.emit("color-picked", payload);
        EXPECT_EQ(platform.page_callbacks.size(), 1u);
    });
}

TEST(EventModule, events_sent_to_one_window_reach_only_its_listeners_and_any_target_listeners)
{
    with_app([](App& app, MemoryPlatform& platform) {
        auto listen = [&](shell::WindowId window, json target, int handler) {
            auto reply = platform.send_page_call(
                window, "plugin:event|listen",
                {{"event", "ping"}, {"target", target}, {"handler", handler}}, app.launch_key());
            ASSERT_TRUE(reply.ok) << reply.body;
        };
        // Three listeners: handler 1 targets the main window, handler 2 the color-picker window,
        // and handler 3 any target, registered from the color window.
        listen(main_window, {{"kind", "Window"}, {"label", "main"}}, 1);
        listen(color_window, {{"kind", "Window"}, {"label", "color-picker"}}, 2);
        listen(color_window, {{"kind", "Any"}}, 3);

        // Emitting to "main" reaches handler 1 through its window target and handler 3 through
        // Any. It does not reach handler 2, whose target is another window, even though handler 3
        // lives in that same window.
        app.emit_to("main", "ping", nullptr);
        std::vector<std::uint32_t> heard;
        for (const auto& call : platform.page_callbacks)
            heard.push_back(call.callback);
        EXPECT_EQ(heard, (std::vector<std::uint32_t>{1, 3}));

        // Cleared first, so the count below holds only the deliveries of this page emit.
        platform.page_callbacks.clear();
        auto emitted = platform.send_page_call(main_window, "plugin:event|emit",
                                               {{"event", "ping"}, {"payload", 5}}, app.launch_key());
        EXPECT_TRUE(emitted.ok);
        EXPECT_EQ(platform.page_callbacks.size(), 3u);  // a broadcast reaches everyone
    });
}

TEST(EventModule, a_reloaded_page_hears_each_event_once_through_its_own_callbacks)
{
    with_app([](App& app, MemoryPlatform& platform) {
        auto listen = [&](shell::WindowId window, int handler) {
            auto reply = platform.send_page_call(
                window, "plugin:event|listen",
                {{"event", "color-picked"}, {"target", {{"kind", "Any"}}}, {"handler", handler}},
                app.launch_key());
            ASSERT_TRUE(reply.ok) << reply.body;
        };
        // Each load of a page numbers its callbacks from 1 again.
        listen(color_window, 1);
        // The main page uses handler number 1 too; its listener must survive the color window's
        // resets.
        listen(main_window, 1);
        for (int load = 0; load < 2; ++load) {
            // page_reset drops what the color window registered, so the handler 1 from each
            // earlier load is not heard again.
            app.page_reset(color_window);
            listen(color_window, 1);
        }
        app.page_reset(color_window);
        listen(color_window, 2);

        app.emit("color-picked", nullptr);
        std::vector<std::pair<shell::WindowId, std::uint32_t>> heard;
        for (const auto& call : platform.page_callbacks)
            heard.emplace_back(call.window, call.callback);
        // One callback per window: main's handler 1 and the color window's last handler 2, with no
        // stale handler 1 from the color window.
        EXPECT_EQ(heard, (std::vector<std::pair<shell::WindowId, std::uint32_t>>{{main_window, 1}, {color_window, 2}}));
    });
}

TEST(EventModule, bad_arguments_are_answered_with_what_is_wrong)
{
    with_app([](App& app, MemoryPlatform& platform) {
        struct Case {
            const char* command;
            json args;
            const char* error;
        };
        const Case cases[] = {
            {"plugin:event|listen", {{"target", {{"kind", "Any"}}}, {"handler", 1}},
             "invalid args `event` for command `listen`: missing field `event`"},
            {"plugin:event|listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", -1}},
             "invalid args `handler` for command `listen`: expected a callback number"},
            {"plugin:event|listen", {{"event", "e"}, {"target", {{"kind", "Nowhere"}}}, {"handler", 1}},
             "invalid args `target` for command `listen`: expected an event target"},
            {"plugin:event|listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 4294967296}},
             "invalid args `handler` for command `listen`: expected a callback number"},
            {"plugin:event|listen", {{"event", "e"}, {"target", "main"}, {"handler", 1}},
             "invalid args `target` for command `listen`: expected an event target"},
            // Each field is read in turn: a bad handler is told before a target of no known kind.
            {"plugin:event|listen", {{"event", "e"}, {"target", {{"kind", "Nowhere"}}}, {"handler", 1.5}},
             "invalid args `handler` for command `listen`: expected a callback number"},
            {"plugin:event|unlisten", {{"event", "e"}},
             "invalid args `eventId` for command `unlisten`: missing field `eventId`"},
            {"plugin:event|unlisten", {{"event", "e"}, {"eventId", "1"}},
             "invalid args `eventId` for command `unlisten`: expected an event id"},
            {"plugin:event|emit", {{"event", 5}}, "invalid args `event` for command `emit`: expected a string"},
            {"plugin:event|emit_to", {{"event", "e"}},
             "invalid args `target` for command `emit_to`: expected an event target"},
            {"plugin:event|nothing", json::object(), "Command plugin:event|nothing not allowed by ACL"},
        };
        // Every call comes from the main window with the launch key, so only arguments or the
        // command name can fail. A handler of -1, of 4294967296 (one past the largest 32-bit
        // value) or of 1.5 fails as a callback number. A bare string fails as a target.
        for (const auto& c : cases) {
            auto reply = platform.send_page_call(main_window, c.command, c.args, app.launch_key());
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.body, c.error);
        }
    });
}

}  // namespace
