/*
 * Tests key codes, shortcut combinations and GlobalShortcutService, which grabs combinations
 * through the platform and passes each press and release to a handler. with_service runs a body
 * inside an application on a memory platform. The platform's key layer records grabs and lets a
 * test press keys, mark a key as held by another program, make grabbing unavailable, and bind
 * combinations as the desktop. The service's table of registered ids decides what reaches the
 * handler, whatever the platform still delivers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shell/services/global_shortcut.h"

namespace {

using shell::App;
using shell::GlobalShortcutService;
using shell::KeyCode;
using shell::MemoryPlatform;
using shell::ShortcutCombo;
using shell::ShortcutState;

// Super and shift together, used by most combinations below.
constexpr std::uint32_t command_shift = shell::modifier_super | shell::modifier_shift;

// One call of the shortcut handler: the combination it named, the event's id, and whether it was a
// press or a release.
struct Delivery {
    ShortcutCombo combo;
    std::uint32_t id;
    ShortcutState state;
};

// Runs `body` inside the event loop of an application whose one service is a shortcut
// service that records what its handler is given.
void with_service(const std::function<void(App&, GlobalShortcutService&, MemoryPlatform&,
                                           std::vector<Delivery>&)>& body)
{
    std::vector<Delivery> deliveries;
    // The handler captures deliveries by reference; deliveries stays alive until run_event_loop
    // returns.
    auto service = GlobalShortcutService::create()->set_shortcut_handler(
        [&deliveries](App&, const ShortcutCombo& combo, shell::ShortcutEvent event) {
            deliveries.push_back({combo, event.id, event.state});
        });
    shell::AppBuilder builder;
    builder.add_service(service);
    App* app = nullptr;
    builder.set_setup_hook([&app](App& running) {
        app = &running;
        return base::Outcome::success();
    });
    auto platform = std::make_unique<MemoryPlatform>();
    // body gets the running App, the service and the platform on the loop step; it relies on the
    // setup hook having stored app.
    platform->loop_step = [&](MemoryPlatform& memory) { body(*app, *service, memory, deliveries); };
    auto result = shell::run_event_loop(
        std::move(builder), plovet::config::build_app_config(plovet::config::compiled_assets()),
        std::move(platform));
    ASSERT_TRUE(result.ok());
}

TEST(KeyCodes, every_key_has_a_distinct_name_that_leads_back_to_it)
{
    std::set<std::string_view> names;
    // Walks every KeyCode from 0 to key_code_count - 1. Each name must be non-empty, used only
    // once, and map back to its own key.
    for (std::size_t number = 0; number < shell::key_code_count; ++number) {
        const auto key = KeyCode(number);
        const std::string_view name = shell::key_code_name(key);
        EXPECT_FALSE(name.empty()) << number;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(shell::key_code_from_name(name), key) << name;
    }
    // key_code_count itself is one past the last key and has an empty name.
    EXPECT_EQ(shell::key_code_name(KeyCode(shell::key_code_count)), "");
}

TEST(KeyCodes, names_match_exactly)
{
    EXPECT_EQ(shell::key_code_from_name("Space"), KeyCode::Space);
    EXPECT_EQ(shell::key_code_from_name("Digit0"), KeyCode::Digit0);
    // Only exact names match: a change of case, a space, a bare letter or a modifier word gives no
    // key.
    for (std::string_view name : {"keyj", "KEYJ", "KeyJ ", " KeyJ", "J", "Key", "", "Super"})
        EXPECT_EQ(shell::key_code_from_name(name), std::nullopt) << "[" << name << "]";
}

TEST(KeyCodes, every_key_has_the_xkb_name_of_its_place_on_the_keyboard)
{
    std::set<std::string_view> names;
    for (std::size_t number = 0; number < shell::key_code_count; ++number) {
        const auto key = KeyCode(number);
        // The XKB name of the key's position, checked below against a fixed set of shapes.
        const std::string_view name = shell::xkb_key_name(key);
        // XKB key names are at most four characters, capitals and digits.
        EXPECT_TRUE(!name.empty() && name.size() <= 4 &&
                    name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == name.npos)
            << shell::key_code_name(key) << " -> [" << name << "]";
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(shell::xkb_key_name(KeyCode(shell::key_code_count)), "");

    // For example, KeyJ must be AC07 and Space must be SPCE.
    const std::pair<KeyCode, std::string_view> places[] = {
        {KeyCode::KeyJ, "AC07"},     {KeyCode::KeyA, "AC01"},   {KeyCode::KeyQ, "AD01"},
        {KeyCode::KeyZ, "AB01"},     {KeyCode::KeyC, "AB03"},   {KeyCode::KeyP, "AD10"},
        {KeyCode::Space, "SPCE"},    {KeyCode::Digit1, "AE01"}, {KeyCode::Digit0, "AE10"},
        {KeyCode::Backquote, "TLDE"}, {KeyCode::IntlBackslash, "LSGT"}, {KeyCode::MetaLeft, "LWIN"},
        {KeyCode::F1, "FK01"},       {KeyCode::F12, "FK12"},    {KeyCode::ArrowUp, "UP"},
        {KeyCode::Numpad0, "KP0"},   {KeyCode::Escape, "ESC"},  {KeyCode::Tab, "TAB"},
    };
    for (const auto& [key, name] : places)
        EXPECT_EQ(shell::xkb_key_name(key), name) << shell::key_code_name(key);
}

TEST(KeyCodes, every_xkb_name_is_a_key_of_the_evdev_keycodes)
{
    // The keycodes section every Linux X server's keymap is built on (package xkb-data).
    std::ifstream evdev("/usr/share/X11/xkb/keycodes/evdev");
    // Skipped rather than failed where the xkb-data file is absent.
    if (!evdev)
        GTEST_SKIP() << "no XKB data on this machine";
    const std::string text((std::istreambuf_iterator<char>(evdev)), std::istreambuf_iterator<char>());
    for (std::size_t number = 0; number < shell::key_code_count; ++number) {
        const std::string_view name = shell::xkb_key_name(KeyCode(number));
        // Each name must appear as a definition of the form "<NAME> = " in that file.
        EXPECT_NE(text.find("<" + std::string(name) + "> = "), std::string::npos) << name;
    }
}

TEST(ShortcutCombo, id_and_canonical_text)
{
    struct Case {
        std::uint32_t modifiers;
        KeyCode key;
        std::uint32_t id;
        const char* text;
    };
    // In each expected id, the modifier bits sit in the upper 16 bits and the key's number in the
    // lower 16. For example, modifiers 0x2209 with KeyA give 0x22090013.
    const Case cases[] = {
        {command_shift, KeyCode::KeyP, 0x22000022, "shift+super+KeyP"},
        {command_shift, KeyCode::Space, 0x2200003E, "shift+super+Space"},
        {shell::modifier_super | shell::modifier_control, KeyCode::Enter, 0x20080039, "control+super+Enter"},
        {shell::modifier_alt, KeyCode::Digit1, 0x00010006, "alt+Digit1"},
        // The words always come in one order, whatever the bits.
        {0x2209, KeyCode::KeyA, 0x22090013, "shift+control+alt+super+KeyA"},
        {0, KeyCode::Tab, 0x3F, "Tab"},
    };
    // The canonical text puts shift, control, alt and super in that order, then the key's name.
    for (const auto& c : cases) {
        const ShortcutCombo combo = shell::make_shortcut(c.modifiers, c.key);
        EXPECT_EQ(combo.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(combo.key, c.key) << c.text;
        EXPECT_EQ(combo.id, c.id) << c.text;
        EXPECT_EQ(shell::shortcut_canonical_text(combo), c.text);
    }
}

TEST(GlobalShortcutService, a_registered_combination_is_grabbed_and_its_presses_and_releases_reach_the_handler)
{
    with_service([](App&, GlobalShortcutService& service, MemoryPlatform& platform,
                    std::vector<Delivery>& deliveries) {
        const ShortcutCombo combo = shell::make_shortcut(command_shift, KeyCode::KeyJ);
        // Registering grabs the combination at the platform under its id, with its modifiers and
        // the key's name as text.
        ASSERT_TRUE(service.register_system_shortcut(combo).ok());
        ASSERT_EQ(platform.keys.grabs.count(combo.id), 1u);
        EXPECT_EQ(platform.keys.grabs[combo.id].modifiers, command_shift);
        EXPECT_EQ(platform.keys.grabs[combo.id].code, "KeyJ");
        EXPECT_TRUE(service.is_registered(combo.id));

        // A press and then a release give one Pressed and one Released delivery, each carrying the
        // combination and its id.
        platform.keys.press(combo.id, true);
        platform.keys.press(combo.id, false);
        ASSERT_EQ(deliveries.size(), 2u);
        EXPECT_EQ(deliveries[0].combo, combo);
        EXPECT_EQ(deliveries[0].id, combo.id);
        EXPECT_EQ(deliveries[0].state, ShortcutState::Pressed);
        EXPECT_EQ(deliveries[1].combo, combo);
        EXPECT_EQ(deliveries[1].state, ShortcutState::Released);
    });
}

TEST(GlobalShortcutService, a_refused_registration_gives_the_system_text_and_enters_nothing)
{
    with_service([](App&, GlobalShortcutService& service, MemoryPlatform& platform, auto&) {
        // KeyC is marked as taken by another program, so the grab is refused.
        platform.keys.held_elsewhere["KeyC"] = true;
        const ShortcutCombo combo = shell::make_shortcut(command_shift, KeyCode::KeyC);
        base::Outcome outcome = service.register_system_shortcut(combo);
        ASSERT_FALSE(outcome.ok());
        // The error text names the refused call and the key; nothing is grabbed and nothing enters
        // the table.
        EXPECT_EQ(shell::shortcut_error_text(outcome.error()), "RegisterEventHotKey failed for KeyC");
        EXPECT_FALSE(service.is_registered(combo.id));
        EXPECT_TRUE(platform.keys.grabs.empty());
    });
}

TEST(GlobalShortcutService, a_repeat_registration_asks_the_system_again_and_a_refusal_keeps_the_earlier_one)
{
    with_service([](App&, GlobalShortcutService& service, MemoryPlatform& platform,
                    std::vector<Delivery>& deliveries) {
        const ShortcutCombo combo = shell::make_shortcut(command_shift, KeyCode::Space);
        ASSERT_TRUE(service.register_system_shortcut(combo).ok());
        // A repeat registration asks the platform again and succeeds while the key is free.
        ASSERT_TRUE(service.register_system_shortcut(combo).ok());

        platform.keys.held_elsewhere["Space"] = true;
        // Now the platform refuses. The failure is reported, but the earlier entry stays and a
        // press still reaches the handler.
        base::Outcome again = service.register_system_shortcut(combo);
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error().text, "RegisterEventHotKey failed for Space");

        EXPECT_TRUE(service.is_registered(combo.id));
        platform.keys.press(combo.id);
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].combo, combo);
    });
}

TEST(GlobalShortcutService, one_refused_as_unavailable_enters_the_table_once_the_desktop_binds_it_unless_switched_off)
{
    with_service([](App&, GlobalShortcutService& service, MemoryPlatform& platform,
                    std::vector<Delivery>& deliveries) {
        // In step with the deliveries, so that the order of the two is seen.
        std::vector<std::string> log;
        // Runs when an entry enters the table through the desktop. The log line notes how many
        // deliveries came before it.
        service.set_registered_handler([&](App&, const ShortcutCombo& combo) {
            log.push_back("registered " + shell::shortcut_canonical_text(combo) + " after " +
                          std::to_string(deliveries.size()));
        });
        const auto combo = [](KeyCode key) { return shell::make_shortcut(command_shift, key); };
        const ShortcutCombo json = combo(KeyCode::KeyJ), port = combo(KeyCode::KeyP), colour = combo(KeyCode::KeyC),
                            cursor = combo(KeyCode::Space), held = combo(KeyCode::KeyK);
        // Grabbing is unavailable, so each registration fails as Absent. A later desktop binding
        // can still enter json and colour, but not port, which is unregistered in between.
        platform.keys.available = false;
        for (const ShortcutCombo& wanted : {json, port, colour})
            ASSERT_EQ(service.register_system_shortcut(wanted).error().kind, base::ErrorKind::Absent);
        ASSERT_TRUE(service.unregister_system_shortcut(port).ok());  // switched off meanwhile

        // Bound in the desktop's settings: in the table, told once, its presses delivered.
        platform.keys.bind_by_desktop(json.id);
        // The second binding of the same id logs nothing more: the log has one line for KeyJ.
        platform.keys.bind_by_desktop(json.id);
        EXPECT_TRUE(service.is_registered(json.id));
        // This press becomes the first delivery, after the line logged "after 0".
        platform.keys.press(json.id);
        // Not wanted (switched off, never asked for): bound by the desktop, still not the program's.
        platform.keys.activate(port.id);
        // port was unregistered and cursor was never asked for, so both stay out of the table and
        // deliver nothing.
        platform.keys.activate(cursor.id);
        EXPECT_FALSE(service.is_registered(port.id));
        EXPECT_FALSE(service.is_registered(cursor.id));
        // A first press of one the desktop had not said it bound: registered, then that press.
        platform.keys.activate(colour.id);
        platform.keys.activate(colour.id, false);
        EXPECT_TRUE(service.is_registered(colour.id));

        EXPECT_EQ(log, (std::vector<std::string>{"registered shift+super+KeyJ after 0",
                                                 "registered shift+super+KeyC after 1"}));
        // Three deliveries: json's press, then colour's press and release.
        ASSERT_EQ(deliveries.size(), 3u);
        EXPECT_EQ(deliveries[0].combo, json);
        EXPECT_EQ(deliveries[1].combo, colour);
        EXPECT_EQ(deliveries[1].state, ShortcutState::Pressed);
        EXPECT_EQ(deliveries[2].state, ShortcutState::Released);

        // A refusal of another kind (another program holds it) is final, as on X11.
        platform.keys.available = true;
        platform.keys.held_elsewhere["KeyK"] = true;
        // KeyK is refused as Refused, not Absent. A later desktop binding does not enter it and
        // logs nothing.
        ASSERT_EQ(service.register_system_shortcut(held).error().kind, base::ErrorKind::Refused);
        platform.keys.bind_by_desktop(held.id);
        EXPECT_FALSE(service.is_registered(held.id));
        EXPECT_EQ(log.size(), 2u);
    });
}

TEST(GlobalShortcutService, an_unregistered_combination_no_longer_reaches_the_handler)
{
    with_service([](App&, GlobalShortcutService& service, MemoryPlatform& platform,
                    std::vector<Delivery>& deliveries) {
        const ShortcutCombo combo = shell::make_shortcut(command_shift, KeyCode::KeyP);
        ASSERT_TRUE(service.register_system_shortcut(combo).ok());
        ASSERT_TRUE(service.unregister_system_shortcut(combo).ok());
        EXPECT_FALSE(service.is_registered(combo.id));
        // Unregistering removes the grab as well as the table entry.
        EXPECT_EQ(platform.keys.grabs.count(combo.id), 0u);

        // Even if the system still delivers the key, the table decides.
        platform.keys.grabs[combo.id] = {command_shift, "KeyP"};
        platform.keys.press(combo.id);
        EXPECT_TRUE(deliveries.empty());

        // Releasing what is not held has nothing to do.
        EXPECT_TRUE(service.unregister_system_shortcut(combo).ok());
    });
}

TEST(GlobalShortcutService, the_handler_runs_with_the_table_locked)
{
    // Starts as ready, so the check below also fails if the handler never runs.
    std::future_status seen_from_another_thread = std::future_status::ready;
    std::future<bool> lookup;
    auto service = GlobalShortcutService::create();
    service->set_shortcut_handler([&](App&, const ShortcutCombo& combo, shell::ShortcutEvent) {
        // Looks the id up from another thread while the handler is still running, and gives that
        // look-up 100 ms.
        lookup = std::async(std::launch::async, [&service, id = combo.id] { return service->is_registered(id); });
        seen_from_another_thread = lookup.wait_for(std::chrono::milliseconds(100));
    });
    shell::AppBuilder builder;
    builder.add_service(service);
    auto platform = std::make_unique<MemoryPlatform>();
    platform->loop_step = [&](MemoryPlatform& memory) {
        const ShortcutCombo combo = shell::make_shortcut(command_shift, KeyCode::KeyJ);
        ASSERT_TRUE(service->register_system_shortcut(combo).ok());
        memory.keys.press(combo.id);
    };
    auto result = shell::run_event_loop(
        std::move(builder), plovet::config::build_app_config(plovet::config::compiled_assets()),
        std::move(platform));
    ASSERT_TRUE(result.ok());
    // A timeout means is_registered blocked while the handler ran.
    EXPECT_EQ(seen_from_another_thread, std::future_status::timeout);
    ASSERT_TRUE(lookup.valid());
    EXPECT_TRUE(lookup.get());  // and the lock is free again once the handler returns
}

TEST(GlobalShortcutService, registers_only_on_the_main_thread_and_once_attached)
{
    // A service never added to an application refuses registration with this text.
    EXPECT_EQ(GlobalShortcutService::create()
                  ->register_system_shortcut(shell::make_shortcut(command_shift, KeyCode::KeyJ))
                  .error()
                  .text,
              "the shortcut service is not attached to an application");

    with_service([](App&, GlobalShortcutService& service, MemoryPlatform& platform, auto&) {
        base::Outcome outcome;
        // Called from another thread while the loop runs, registration fails and grabs nothing.
        std::thread([&] {
            outcome = service.register_system_shortcut(shell::make_shortcut(command_shift, KeyCode::KeyJ));
        }).join();
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().text, "shortcuts can only be registered on the main thread");
        EXPECT_TRUE(platform.keys.grabs.empty());
    });
}

}  // namespace
