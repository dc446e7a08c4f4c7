/*
 * Tests the tool shortcuts end to end on a MemoryPlatform. shortcut_for_name maps four tool names
 * to fixed combinations, and register_named_shortcut and unregister_named_shortcut go through
 * GlobalShortcutService. setup_app registers the startup shortcuts and reports refusals without
 * failing, and handle_shortcut prints a line on a press and shows the tool's window or finds the
 * pointer. with_program wires the service as the program does and runs a body inside the event
 * loop, while run_setup records what a setup run printed, grabbed and added to the status area.
 * The platform's keys and screens fields let tests hold keys elsewhere, take grabbing away, bind
 * shortcuts later and place the pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/setup.h"
#include "base/print.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shell/services/global_shortcut.h"
#include "shortcuts/shortcuts.h"

namespace {

using plovet::shortcuts::handle_shortcut;
using plovet::shortcuts::register_named_shortcut;
using plovet::shortcuts::shortcut_for_name;
using plovet::shortcuts::unregister_named_shortcut;
using shell::App;
using shell::KeyCode;
using shell::MemoryPlatform;
using shell::ShortcutCombo;
using shell::ShortcutState;

shell::AppConfig test_config()
{
    return plovet::config::build_app_config(plovet::config::compiled_assets());
}

// Runs `body` inside the event loop of an application wired as the program wires it: a
// shortcut service with handle_shortcut. `prepare` sees the platform before the start.
void with_program(const std::function<void(App&, MemoryPlatform&)>& body,
                  shell::AppConfig config = test_config(),
                  const std::function<void(MemoryPlatform&)>& prepare = {})
{
    shell::AppBuilder builder;
    builder.add_service(shell::GlobalShortcutService::create()
                            ->set_shortcut_handler(handle_shortcut)
                            ->set_registered_handler(plovet::shortcuts::shortcut_registered_later));
    // Set by the setup hook, which runs before the loop step that calls body.
    App* app = nullptr;
    builder.set_setup_hook([&app](App& running) {
        app = &running;
        return base::Outcome::success();
    });
    auto platform = std::make_unique<MemoryPlatform>();
    // prepare runs before the event loop starts, so held keys and screen settings are already in
    // place when anything registers.
    if (prepare)
        prepare(*platform);
    // Captures body by reference; this is valid because with_program returns only after the run
    // has ended.
    platform->loop_step = [&](MemoryPlatform& memory) { body(*app, memory); };
    auto result = shell::run_event_loop(std::move(builder), std::move(config), std::move(platform));
    ASSERT_TRUE(result.ok());
}

const MemoryPlatform::WindowRecord& window(const MemoryPlatform& platform, std::string_view label)
{
    for (const auto& record : platform.windows)
        if (record.options.label == label)
            return record;
    // Throws on a missing label so the test fails rather than reading a record that is not there.
    throw std::runtime_error("no window " + std::string(label));
}

// Labels of the visible windows, with a * on the focused one.
std::vector<std::string> shown(const MemoryPlatform& platform)
{
    std::vector<std::string> labels;
    for (const auto& record : platform.windows)
        if (record.visible)
            labels.push_back(record.options.label + (record.focused ? "*" : ""));
    return labels;
}

TEST(ShortcutForName, gives_the_four_tool_combinations)
{
    struct Case {
        const char* name;
        KeyCode key;
        std::uint32_t id;
    };
    // All four rows share modifiers 0x2200, which the loop checks; the key and id differ per tool.
    const Case cases[] = {
        {"find-cursor", KeyCode::Space, 0x2200003E},
        {"json-formatter", KeyCode::KeyJ, 0x2200001C},
        {"kill-port", KeyCode::KeyP, 0x22000022},
        {"color-picker", KeyCode::KeyC, 0x22000015},
    };
    for (const auto& c : cases) {
        auto combo = shortcut_for_name(c.name);
        ASSERT_TRUE(combo.ok()) << c.name;
        EXPECT_EQ(combo.value().modifiers, 0x2200u) << c.name;
        EXPECT_EQ(combo.value().key, c.key) << c.name;
        EXPECT_EQ(combo.value().id, c.id) << c.name;
    }
}

TEST(ShortcutForName, any_other_text_is_unknown_and_named_unchanged)
{
    using namespace std::string_literals;
    // The match is exact and case-sensitive. "kill-port\0"s holds an embedded NUL, so it has ten
    // characters and matches no tool.
    for (const std::string& name : {"KILL-PORT"s, "kill-port "s, " kill-port"s, "killport"s, ""s,
                                    "Find-Cursor"s, "color_picker"s, "main"s, "kill-port\0"s}) {
        auto combo = shortcut_for_name(name);
        ASSERT_FALSE(combo.ok()) << "[" << name << "]";
        // The name comes back unchanged, so an empty name gives "Unknown shortcut: ".
        EXPECT_EQ(combo.error().text, "Unknown shortcut: " + name);
    }
}

TEST(RegisterNamedShortcut, grabs_the_combination_and_prints_one_line)
{
    testing::internal::CaptureStdout();
    with_program([](App& app, MemoryPlatform& platform) {
        EXPECT_TRUE(register_named_shortcut(app, "json-formatter").ok());
        // Grabs are keyed by combination id, and each entry keeps the modifiers and the key code
        // name.
        ASSERT_EQ(platform.keys.grabs.count(0x2200001C), 1u);
        EXPECT_EQ(platform.keys.grabs[0x2200001C].modifiers, 0x2200u);
        EXPECT_EQ(platform.keys.grabs[0x2200001C].code, "KeyJ");
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Shortcut registered: json-formatter\n");
}

TEST(RegisterNamedShortcut, failures_give_their_text_print_nothing_and_grab_nothing)
{
    struct Case {
        const char* name;
        const char* error;
    };
    // KeyC is held elsewhere on every row, but only color-picker uses it. The other two rows fail
    // on their name before any grab is tried.
    const Case cases[] = {
        {"Json-Formatter", "Unknown shortcut: Json-Formatter"},
        {"", "Unknown shortcut: "},
        {"color-picker", "RegisterEventHotKey failed for KeyC"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        with_program(
            [&c](App& app, MemoryPlatform& platform) {
                base::Outcome outcome = register_named_shortcut(app, c.name);
                ASSERT_FALSE(outcome.ok()) << c.name;
                EXPECT_EQ(outcome.error().text, c.error);
                EXPECT_TRUE(platform.keys.grabs.empty()) << c.name;
            },
            test_config(), [](MemoryPlatform& platform) { platform.keys.held_elsewhere["KeyC"] = true; });
        // A failed registration prints nothing on stdout.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    }
}

// Registering and releasing say the same when the service is missing.
TEST(RegisterNamedShortcut, needs_the_shortcut_service)
{
    // No service is added, so both calls must fail.
    shell::AppBuilder builder;
    base::Outcome outcome;
    base::Outcome released;
    builder.set_setup_hook([&outcome, &released](App& app) {
        outcome = register_named_shortcut(app, "kill-port");
        released = unregister_named_shortcut(app, "kill-port");
        return base::Outcome::success();
    });
    auto result = shell::run_event_loop(std::move(builder), test_config(), std::make_unique<MemoryPlatform>());
    ASSERT_TRUE(result.ok());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().text, "the shortcut service is not present");
    ASSERT_FALSE(released.ok());
    EXPECT_EQ(released.error().text, "the shortcut service is not present");
}

// What a run of the setup step left behind: its outcome, its two streams, the grabbed ids and
// the status items.
struct SetupRun {
    base::Outcome setup;
    std::string out;
    std::string err;
    std::vector<std::uint32_t> grabbed;
    // How many status items the platform held during the loop step.
    std::size_t status_items = 0;
};

enum class ShortcutService { Present, Absent };
enum class KeyGrabsHere { Available, Unavailable };

// Captures both streams around a full run. setup_app's outcome is stored rather than returned from
// the hook, so a failure can be inspected after the run instead of ending it.
SetupRun run_setup(const std::vector<std::string>& held_elsewhere,
                   ShortcutService service = ShortcutService::Present,
                   KeyGrabsHere grabs = KeyGrabsHere::Available)
{
    SetupRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    shell::AppBuilder builder;
    if (service == ShortcutService::Present)
        builder.add_service(shell::GlobalShortcutService::create()->set_shortcut_handler(handle_shortcut));
    builder.set_setup_hook([&run](App& app) {
        run.setup = plovet::app::setup_app(app, false);
        return base::Outcome::success();  // keeps the test process alive to look
    });
    auto platform = std::make_unique<MemoryPlatform>();
    for (const std::string& code : held_elsewhere)
        platform->keys.held_elsewhere[code] = true;
    // Unavailable means the session has no way to grab keys at all.
    platform->keys.available = grabs == KeyGrabsHere::Available;
    platform->loop_step = [&run](MemoryPlatform& memory) {
        // The expected id lists below are in ascending order, so the comparison relies on grabs
        // being read in that order.
        for (const auto& [id, grab] : memory.keys.grabs)
            run.grabbed.push_back(id);
        run.status_items = memory.status.items.size();
    };
    const bool ran = shell::run_event_loop(std::move(builder), test_config(), std::move(platform)).ok();
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    return run;
}

TEST(StartupShortcuts, a_refused_one_is_reported_on_stderr_and_the_setup_step_goes_on)
{
    struct Case {
        std::vector<std::string> held;  // codes another program holds
        const char* out;
        const char* err;
        std::vector<std::uint32_t> grabbed;
    };
    // kill-port appears in no row, because setup registers only find-cursor, json-formatter and
    // color-picker. Each held key gives one stderr line naming the shortcut and the key, and the
    // others still register and are grabbed.
    const Case cases[] = {
        {{},
         "Shortcut registered: find-cursor\nShortcut registered: json-formatter\n"
         "Shortcut registered: color-picker\n",
         "",
         {0x22000015, 0x2200001C, 0x2200003E}},
        // The desktop's own Super+Shift+Space (GNOME's previous input source).
        {{"Space"},
         "Shortcut registered: json-formatter\nShortcut registered: color-picker\n",
         "Could not register find-cursor: RegisterEventHotKey failed for Space\n",
         {0x22000015, 0x2200001C}},
        {{"KeyJ"},
         "Shortcut registered: find-cursor\nShortcut registered: color-picker\n",
         "Could not register json-formatter: RegisterEventHotKey failed for KeyJ\n",
         {0x22000015, 0x2200003E}},
        {{"KeyC"},
         "Shortcut registered: find-cursor\nShortcut registered: json-formatter\n",
         "Could not register color-picker: RegisterEventHotKey failed for KeyC\n",
         {0x2200001C, 0x2200003E}},
        {{"Space", "KeyJ", "KeyC"},
         "",
         "Could not register find-cursor: RegisterEventHotKey failed for Space\n"
         "Could not register json-formatter: RegisterEventHotKey failed for KeyJ\n"
         "Could not register color-picker: RegisterEventHotKey failed for KeyC\n",
         {}},
    };
    for (const auto& c : cases) {
        const std::string label = "held: " + testing::PrintToString(c.held);
        // Each row does a fresh run with its own platform.
        const SetupRun run = run_setup(c.held);
        EXPECT_TRUE(run.setup.ok()) << label << ": " << run.setup.error().text;
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_EQ(run.err, c.err) << label;
        EXPECT_EQ(run.grabbed, c.grabbed) << label;
        // The status item is added whatever was refused.
        EXPECT_EQ(run.status_items, 1u) << label;
    }
}

TEST(StartupShortcuts, a_session_with_no_way_to_grab_keys_reports_each_one_and_the_setup_step_goes_on)
{
    // Every startup shortcut fails with the same session-level text, yet setup succeeds and still
    // adds its status item.
    const SetupRun run = run_setup({}, ShortcutService::Present, KeyGrabsHere::Unavailable);
    EXPECT_TRUE(run.setup.ok()) << run.setup.error().text;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Could not register find-cursor: Global shortcuts are not available in this session\n"
              "Could not register json-formatter: Global shortcuts are not available in this session\n"
              "Could not register color-picker: Global shortcuts are not available in this session\n");
    EXPECT_EQ(run.status_items, 1u);
}

TEST(StartupShortcuts, any_other_failure_of_the_shortcut_service_still_ends_the_setup_step)
{
    // Without the service, setup fails with the service's error, prints nothing, and adds no
    // status item.
    const SetupRun run = run_setup({}, ShortcutService::Absent);
    ASSERT_FALSE(run.setup.ok());
    EXPECT_EQ(run.setup.error().text, "the shortcut service is not present");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status_items, 0u);
}

TEST(HandleShortcut, a_press_prints_its_line_and_shows_and_focuses_its_tool_window)
{
    struct Case {
        ShortcutCombo combo;
        ShortcutState state;
        const char* line;
        std::vector<std::string> shown;  // main starts visible and unfocused
    };
    // make_shortcut fills in the id, so combinations built with modifiers 0x2200 match the
    // program's rows.
    const auto combo = [](KeyCode key) { return shell::make_shortcut(0x2200, key); };
    // Only a press acts: J and P print their line and show and focus their window, C is registered
    // but does nothing, and releases do nothing.
    const Case cases[] = {
        {combo(KeyCode::KeyJ), ShortcutState::Pressed, "JSON FORMATTER - shortcut\n", {"main", "json-formatter*"}},
        {combo(KeyCode::KeyP), ShortcutState::Pressed, "KILL PORT - shortcut\n", {"main", "kill-port*"}},
        // Every action happens on the press.
        {combo(KeyCode::KeyJ), ShortcutState::Released, "", {"main"}},
        {combo(KeyCode::KeyP), ShortcutState::Released, "", {"main"}},
        {combo(KeyCode::Space), ShortcutState::Released, "", {"main"}},
        // Command+Shift+C is registered but has no action.
        {combo(KeyCode::KeyC), ShortcutState::Pressed, "", {"main"}},
        // A row needs id, modifiers and key all equal.
        {shell::make_shortcut(shell::modifier_super, KeyCode::KeyJ), ShortcutState::Pressed, "", {"main"}},
        {{0x2200, KeyCode::KeyJ, 0x22000022}, ShortcutState::Pressed, "", {"main"}},
        {{0x2200, KeyCode::KeyP, 0x2200001C}, ShortcutState::Pressed, "", {"main"}},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        std::vector<std::string> seen;
        with_program([&](App& app, MemoryPlatform& platform) {
            // The event carries the combination's id and the state from the row.
            handle_shortcut(app, c.combo, {c.combo.id, c.state});
            seen = shown(platform);
        });
        // The canonical text of the combination labels each failing row.
        const std::string label = shell::shortcut_canonical_text(c.combo) +
                                  (c.state == ShortcutState::Pressed ? " pressed" : " released");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << label;
        EXPECT_EQ(seen, c.shown) << label;
    }
}

TEST(HandleShortcut, a_visible_window_is_shown_and_focused_again_with_the_line_again)
{
    testing::internal::CaptureStdout();
    with_program([](App& app, MemoryPlatform& platform) {
        const ShortcutCombo combo = shell::make_shortcut(0x2200, KeyCode::KeyP);
        handle_shortcut(app, combo, {combo.id, ShortcutState::Pressed});
        // Main is focused between the presses, so the second press must refocus kill-port and
        // print its line again.
        platform.focus_window(0);
        handle_shortcut(app, combo, {combo.id, ShortcutState::Pressed});
        EXPECT_EQ(shown(platform), (std::vector<std::string>{"main", "kill-port*"}));
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KILL PORT - shortcut\nKILL PORT - shortcut\n");
}

TEST(HandleShortcut, a_missing_tool_window_leaves_only_the_line)
{
    auto config = test_config();
    // Without the kill-port window, the press still prints its line.
    std::erase_if(config.windows, [](const auto& options) { return options.label == "kill-port"; });
    testing::internal::CaptureStdout();
    with_program(
        [](App& app, MemoryPlatform& platform) {
            const ShortcutCombo combo = shell::make_shortcut(0x2200, KeyCode::KeyP);
            handle_shortcut(app, combo, {combo.id, ShortcutState::Pressed});
            EXPECT_EQ(shown(platform), (std::vector<std::string>{"main"}));
        },
        std::move(config));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KILL PORT - shortcut\n");
}

TEST(HandleShortcut, command_shift_space_prints_its_line_and_finds_the_cursor)
{
    testing::internal::CaptureStdout();
    with_program(
        [](App& app, MemoryPlatform& platform) {
            const ShortcutCombo combo = shell::make_shortcut(0x2200, KeyCode::Space);
            handle_shortcut(app, combo, {combo.id, ShortcutState::Pressed});
            ASSERT_EQ(platform.screens.warps.size(), 1u);
            EXPECT_EQ(platform.screens.warps[0].x, 800);
            EXPECT_EQ(platform.screens.warps[0].y, 600);
            EXPECT_EQ(shown(platform), (std::vector<std::string>{"main"}));
        },
        test_config(),
        [](MemoryPlatform& platform) {
            // A single 1600 by 1200 screen with the pointer at (10, 10). The warp goes to (800,
            // 600), the screen's centre, and no window is shown.
            platform.screens.screens = {{0, 0, 1600, 1200}};
            platform.screens.pointer = shell::Point{10, 10};
        });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FIND CURSOR - shortcut\n");
}

TEST(HandleShortcut, command_shift_space_without_the_pointer_names_the_desktops_setting_after_its_line)
{
    testing::internal::CaptureStdout();
    with_program(
        [](App& app, MemoryPlatform& platform) {
            const ShortcutCombo combo = shell::make_shortcut(0x2200, KeyCode::Space);
            handle_shortcut(app, combo, {combo.id, ShortcutState::Pressed});
            EXPECT_EQ(platform.screens.locate_requests, 1);
            EXPECT_TRUE(platform.screens.warps.empty());
            EXPECT_TRUE(platform.screens.scales_set.empty());
        },
        test_config(),
        [](MemoryPlatform& platform) {
            // With the pointer out of reach, there is one locate request, no warp and no scale
            // change. A second line then names the desktop's own setting for the desktop set here.
            platform.screens.reachable = false;
            platform.screens.desktop = "GNOME";
        });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FIND CURSOR - shortcut\n"
              "Find Cursor is not available in this session: use the desktop's own setting "
              "(GNOME: Settings → Accessibility → Locate Pointer)\n");
}

TEST(HandleShortcut, is_reached_through_the_service_until_unregistered_and_again_once_registered)
{
    testing::internal::CaptureStdout();
    with_program([](App& app, MemoryPlatform& platform) {
        auto* service = app.find_app_state<shell::GlobalShortcutService>();
        const ShortcutCombo combo = shortcut_for_name("json-formatter").value();
        ASSERT_TRUE(register_named_shortcut(app, "json-formatter").ok());
        // The presses reach handle_shortcut through the service's handler, which with_program
        // wired.
        platform.keys.press(combo.id, true);
        platform.keys.press(combo.id, false);
        EXPECT_TRUE(window(platform, "json-formatter").focused);

        platform.hide_window(1);
        ASSERT_TRUE(service->unregister_system_shortcut(combo).ok());
        platform.keys.grabs[combo.id] = {combo.modifiers, "KeyJ"};  // as if the system still held it
        // Once unregistered, the service ignores the press even though the platform still reports
        // a grab, so the window stays hidden.
        platform.keys.press(combo.id);
        EXPECT_FALSE(window(platform, "json-formatter").visible);

        // Registering again prints its line again and restores the route to handle_shortcut.
        ASSERT_TRUE(register_named_shortcut(app, "json-formatter").ok());
        platform.keys.press(combo.id);
        EXPECT_TRUE(window(platform, "json-formatter").visible);
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Shortcut registered: json-formatter\nJSON FORMATTER - shortcut\n"
              "Shortcut registered: json-formatter\nJSON FORMATTER - shortcut\n");
}

TEST(HandleShortcut, one_the_desktop_binds_later_is_registered_told_to_the_main_page_and_its_first_press_acts)
{
    testing::internal::CaptureStdout();
    with_program(
        [](App& app, MemoryPlatform& platform) {
            constexpr shell::WindowId main_window = 0;
            // The main page listens for shortcut-registered events, so a later binding can be told
            // to it as a page callback.
            auto listen = platform.send_page_call(
                main_window, "plugin:event|listen",
                {{"event", "shortcut-registered"}, {"target", {{"kind", "Any"}}}, {"handler", 5}}, app.launch_key());
            ASSERT_TRUE(listen.ok) << listen.body;
            const auto id = [](const char* name) { return shortcut_for_name(name).value().id; };
            // With keys.available false, every registration fails at first.
            for (const char* name : {"find-cursor", "json-formatter", "kill-port", "color-picker"})
                ASSERT_FALSE(register_named_shortcut(app, name).ok()) << name;
            // The main page switches Kill Port off.
            auto* service = app.find_app_state<shell::GlobalShortcutService>();
            // kill-port is switched off, so a later first press of it must do nothing.
            ASSERT_TRUE(service->unregister_system_shortcut(shortcut_for_name("kill-port").value()).ok());
            base::print_stdout("-- bound in the desktop's settings\n");
            // The desktop binds json-formatter later: the registered handler prints its line and
            // sends exactly one callback to main, with the shortcut's name as the payload.
            platform.keys.bind_by_desktop(id("json-formatter"));
            ASSERT_EQ(platform.page_callbacks.size(), 1u);
            EXPECT_EQ(platform.page_callbacks[0].window, main_window);
            EXPECT_EQ(nlohmann::json::parse(platform.page_callbacks[0].json)["payload"],
                      (nlohmann::json{{"shortcut", "json-formatter"}}));
            platform.keys.press(id("json-formatter"));
            EXPECT_TRUE(window(platform, "json-formatter").focused);
            platform.hide_window(1);
            base::print_stdout("-- first presses, bound unannounced\n");
            // json-formatter is already known, so its press only acts. kill-port was switched off
            // and does nothing. color-picker's first press registers it, printing its line and
            // sending the second callback, but it has no action.
            platform.keys.activate(id("json-formatter"));
            for (const char* name : {"kill-port", "color-picker"})
                platform.keys.activate(id(name));
            // Only the json-formatter press showed and focused a window.
            EXPECT_EQ(shown(platform), (std::vector<std::string>{"main", "json-formatter*"}));
            EXPECT_EQ(platform.page_callbacks.size(), 2u);
        },
        test_config(), [](MemoryPlatform& platform) { platform.keys.available = false; });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "-- bound in the desktop's settings\n"
              "Shortcut registered: json-formatter\n"
              "JSON FORMATTER - shortcut\n"
              "-- first presses, bound unannounced\n"
              "JSON FORMATTER - shortcut\n"
              "Shortcut registered: color-picker\n");
}

}  // namespace
