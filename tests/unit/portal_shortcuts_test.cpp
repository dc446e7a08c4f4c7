/*
 * Tests how the shell talks to the desktop portal for global shortcuts. portal_trigger turns a
 * modifier mask and a physical key code into trigger text. portal_binding turns the portal's
 * response code and listed shortcuts into a Bound, NoneBound or Refused kind with the bound names.
 * The shortcut descriptions are checked against shortcut_for_name, and a full event loop on the
 * memory platform shows what GlobalShortcutService hands to the key grabs by the time the setup
 * hook runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/logic/portal_shortcuts.h"
#include "shell/memory/memory_platform.h"
#include "shell/services/global_shortcut.h"
#include "shortcuts/shortcuts.h"

namespace {

using shell::PortalBinding;
using shell::PortalShortcut;

TEST(PortalTrigger, names_the_modifiers_then_the_keysym_of_the_physical_key)
{
    // One row per conversion: a modifier mask and key code name go in, the expected trigger text
    // comes out, and an empty trigger means no suggestion.
    struct Case {
        std::uint32_t modifiers;
        const char* code;
        const char* trigger;
    };
    // The first four rows share mask 0x2200, which the expected text names LOGO+SHIFT, so only the
    // key part changes between them. The Semicolon, KeyJJ and empty-code rows each give an empty
    // trigger rather than a guess.
    const Case cases[] = {
        {0x2200, "KeyJ", "LOGO+SHIFT+j"},
        {0x2200, "Space", "LOGO+SHIFT+space"},
        {0x2200, "KeyP", "LOGO+SHIFT+p"},
        {0x2200, "KeyC", "LOGO+SHIFT+c"},
        // One order whatever the bits.
        {0x2209, "KeyA", "LOGO+CTRL+ALT+SHIFT+a"},
        {0, "Digit7", "7"},
        // Keys without a plain keysym name suggest nothing rather than a wrong key.
        {0x2200, "Semicolon", ""},
        {0x2200, "KeyJJ", ""},
        {0x2200, "", ""},
    };
    // The code is streamed so that a failing row names its key.
    for (const auto& c : cases)
        EXPECT_EQ(shell::portal_trigger(c.modifiers, c.code), c.trigger) << c.code;
}

TEST(PortalBinding, what_the_portal_lists_back_decides_which_shortcuts_are_bound)
{
    // The asked list is the program's own descriptions, so only the four tool ids can be confirmed
    // and any other name in a response counts as unknown.
    const std::vector<shell::ShortcutDescription> asked = plovet::shortcuts::shortcut_descriptions();
    // One row per portal answer: a label, the response code, the shortcuts the portal listed back,
    // and the expected kind and names.
    struct Case {
        const char* what;
        std::uint32_t response;
        std::vector<PortalShortcut> answered;
        PortalBinding::Kind kind;
        std::vector<std::string> names;
    };
    // Response 0 is success, and 1 and 2 both give Refused with no names, even when shortcuts were
    // listed. Names keep the portal's listing order with repeats and unknown names dropped: the
    // some-granted row lists json-formatter twice and other-tool once, and yields only
    // {json-formatter}.
    const Case cases[] = {
        {"all granted", 0,
         {{"find-cursor", "Meta+Shift+Space"}, {"json-formatter", "Meta+Shift+J"}, {"kill-port", "Meta+Shift+P"},
          {"color-picker", "Meta+Shift+C"}},
         PortalBinding::Kind::Bound,
         {"find-cursor", "json-formatter", "kill-port", "color-picker"}},
        // The user kept only some in the desktop's dialog; unknown names and repeats do not count.
        {"some granted", 0,
         {{"json-formatter", "Meta+Shift+J"}, {"other-tool", "Ctrl+X"}, {"json-formatter", "Meta+Shift+J"}},
         PortalBinding::Kind::Bound,
         {"json-formatter"}},
        // KDE 5.27 answers with none and opens its settings page for the user to assign them.
        {"none listed", 0, {}, PortalBinding::Kind::NoneBound, {}},
        {"only unknown names", 0, {{"other-tool", "Ctrl+X"}}, PortalBinding::Kind::NoneBound, {}},
        {"cancelled", 1, {{"json-formatter", "Meta+Shift+J"}}, PortalBinding::Kind::Refused, {}},
        {"failed", 2, {}, PortalBinding::Kind::Refused, {}},
    };
    for (const auto& c : cases) {
        // The result depends only on the response code, what was listed back and what was asked.
        const PortalBinding binding = shell::portal_binding(c.response, c.answered, asked);
        EXPECT_EQ(binding.kind, c.kind) << c.what;
        EXPECT_EQ(binding.names, c.names) << c.what;
    }
}

// The descriptions must come in the same order as the tools table below, because the test compares
// them by index.
TEST(ShortcutDescriptions, every_tool_is_described_under_its_id_with_its_combination_and_name)
{
    const std::vector<shell::ShortcutDescription> described = plovet::shortcuts::shortcut_descriptions();
    const std::vector<std::pair<std::string, std::string>> tools = {
        {"find-cursor", "Find Cursor"},
        {"json-formatter", "JSON Formatter"},
        {"kill-port", "Kill Port"},
        {"color-picker", "Color Picker"},
    };
    // ASSERT rather than EXPECT, so that indexing described[i] below stays in range.
    ASSERT_EQ(described.size(), tools.size());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        // shortcut_for_name gives the combination a description must copy: its id, its modifiers
        // and its key, which key_code_name turns into text.
        const auto combo = plovet::shortcuts::shortcut_for_name(tools[i].first);
        ASSERT_TRUE(combo.ok());
        EXPECT_EQ(described[i].name, tools[i].first);
        EXPECT_EQ(described[i].description, tools[i].second);
        EXPECT_EQ(described[i].id, combo.value().id) << tools[i].first;
        EXPECT_EQ(described[i].modifiers, combo.value().modifiers) << tools[i].first;
        EXPECT_EQ(described[i].code, shell::key_code_name(combo.value().key)) << tools[i].first;
    }
}

TEST(GlobalShortcutService, hands_its_described_shortcuts_to_the_key_grabs_before_the_setup_step_without_grabbing)
{
    shell::AppBuilder builder;
    builder.add_service(shell::GlobalShortcutService::create()->describe_shortcuts(
        plovet::shortcuts::shortcut_descriptions()));
    // Filled from the names the service handed over, in the order they were described.
    std::vector<std::string> seen;
    // Starts at 1 so that a hook that never ran cannot pass the zero check below.
    std::size_t grabbed = 1;
    builder.set_setup_hook([&](shell::App& app) {
        // The cast holds because run_event_loop is given a MemoryPlatform below. keys.described
        // records what the service handed over, and keys.grabs records what was actually grabbed.
        auto& keys = static_cast<shell::MemoryPlatform&>(app.platform()).keys;
        for (const auto& shortcut : keys.described)
            seen.push_back(shortcut.name);
        grabbed = keys.grabs.size();
        return base::Outcome::success();
    });
    auto result = shell::run_event_loop(std::move(builder),
                                        plovet::config::build_app_config(plovet::config::compiled_assets()),
                                        std::make_unique<shell::MemoryPlatform>());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(seen, (std::vector<std::string>{"find-cursor", "json-formatter", "kill-port", "color-picker"}));
    // Describing the shortcuts alone grabs no key.
    EXPECT_EQ(grabbed, 0u);
}

}  // namespace
