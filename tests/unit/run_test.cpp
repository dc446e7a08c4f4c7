/*
 * Tests the program's entry path. background_flag looks for the exact --plovet-background argument
 * anywhere in the list. run_with builds the app from a config function and assets, and ends the
 * process on a failure or when another instance already runs. handle_later_start reacts, in the
 * running instance, to a later launch's arguments. Death and exit tests check the exact messages
 * and exit status, and the later-start test acts from a MemoryPlatform loop step once the setup
 * hook has stored the running App.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "base/fatal.h"
#include "shell/memory/memory_platform.h"
#include "shell/single_instance.h"

namespace {

using Args = std::vector<std::string>;

TEST(BackgroundFlag, matches_only_the_whole_argument)
{
    // One row per argument list, with whether the background flag is expected.
    struct Case {
        Args args;
        bool expected;
    };
    // Only an exact, case-sensitive match of a whole argument counts. A surrounding space, an =1
    // suffix, a missing last letter or a different case each give false, while repeats, other
    // flags and the flag's position do not matter.
    const Case cases[] = {
        {{}, false},
        {{"/usr/bin/plovet"}, false},
        {{"/usr/bin/plovet", "--plovet-background"}, true},
        {{"/usr/bin/plovet", "--plovet-background", "--other"}, true},
        {{"/usr/bin/plovet", "--other", "--plovet-background"}, true},
        {{"/usr/bin/plovet", "--plovet-background", "--plovet-background"}, true},
        {{"--plovet-background"}, true},  // the program path counts like any argument
        {{"/usr/bin/plovet", "--PLOVET-BACKGROUND"}, false},
        {{"/usr/bin/plovet", "--plovet-background "}, false},
        {{"/usr/bin/plovet", " --plovet-background"}, false},
        {{"/usr/bin/plovet", "--plovet-background=1"}, false},
        {{"/usr/bin/plovet", "--plovet-backgroun"}, false},
    };
    for (const auto& c : cases) {
        // Each argument is bracketed so that stray spaces show in the failure message.
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(plovet::app::background_flag(c.args), c.expected) << shown;
    }
}

// Copies the first window, which the expected message names main, so two windows share the label
// main and the application build refuses them.
shell::AppConfig config_with_two_main_windows(shell::AssetStore assets)
{
    auto config = plovet::config::build_app_config(std::move(assets));
    config.windows.push_back(config.windows.front());
    return config;
}

// Has the config-function signature but calls fatal, so the panic message must carry the name of
// the thread that builds the configuration.
shell::AppConfig config_that_fails_on_its_thread(shell::AssetStore)
{
    base::fatal("the configuration could not be built");
}

TEST(RunDeathTest, a_failed_application_build_ends_with_its_error)
{
    // The threadsafe style re-runs the test binary in the child process, which suits a run that
    // starts its own threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Args args{"plovet"};
    // The pattern pins the source file and allows any line number before the error text.
    EXPECT_DEATH(plovet::app::run_with(args, config_with_two_main_windows,
                                       plovet::config::compiled_assets()),
                 "thread 'main' panicked at src/app/run.cpp:[0-9]+:\n"
                 "error while running Plovet: a window with label `main` already exists");
}

TEST(RunDeathTest, a_failure_on_the_configuration_thread_names_that_thread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Args args{"plovet"};
    EXPECT_DEATH(plovet::app::run_with(args, config_that_fails_on_its_thread,
                                       plovet::config::compiled_assets()),
                 "thread 'plovet-config' panicked at .*:\nthe configuration could not be built");
}

// The main window is shown and focused unless the later launch carries the background flag.
TEST(LaterStart, shows_and_focuses_the_main_window_unless_it_was_a_background_start)
{
    struct Case {
        Args args;
        bool shown;
    };
    // The last row's flag differs only in case, so it is not the background flag and main is
    // shown.
    const Case cases[] = {
        {{"/usr/bin/plovet"}, true},
        {{"/usr/bin/plovet", "--plovet-background"}, false},
        {{"/usr/bin/plovet", "--other", "--plovet-background"}, false},
        {{"/usr/bin/plovet", "--Plovet-Background"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Set by the setup hook, which runs before the loop step, so the step can dereference it.
        shell::App* running = nullptr;
        shell::AppBuilder builder;
        builder.set_setup_hook([&running](shell::App& app) {
            running = &app;
            return base::Outcome::success();
        });
        auto platform = std::make_unique<shell::MemoryPlatform>();
        // Each pass starts as a background start would leave things: main hidden and window 3
        // focused. Only handle_later_start can then make main visible and focused.
        platform->loop_step = [&](shell::MemoryPlatform& p) {
            p.windows[0].visible = false;  // a background start
            p.focus_window(3);
            plovet::app::handle_later_start(*running, c.args);
            EXPECT_EQ(p.windows[0].visible, c.shown);
            EXPECT_EQ(p.windows[0].focused, c.shown);
            // Tool windows stay hidden whatever the arguments.
            for (std::size_t i = 1; i < p.windows.size(); ++i)
                EXPECT_FALSE(p.windows[i].visible) << p.windows[i].options.label;
        };
        auto result = shell::run_event_loop(std::move(builder),
                                            plovet::config::build_app_config(plovet::config::compiled_assets()),
                                            std::move(platform));
        EXPECT_TRUE(result.ok());
    }
}

TEST(RunDeathTest, a_start_while_another_instance_runs_hands_over_and_ends_with_status_zero)
{
    // Forked, so that the instance claimed here is the one running in the child's session.
    GTEST_FLAG_SET(death_test_style, "fast");
    // This process claims the instance id first, so run_with in the forked child finds it taken
    // and hands over instead of starting.
    auto first = shell::create_single_instance();
    ASSERT_EQ(first->claim("com.ravek.plovet", {"plovet"}).kind, shell::InstanceClaim::Kind::First);
    const auto compiled = [] { return plovet::config::compiled_assets(); };
    Args args{"plovet"};
    // A normal start prints the show message and a background start prints only the shorter line.
    // The anchored patterns allow nothing else on stderr, and both starts exit with status 0.
    EXPECT_EXIT(plovet::app::run_with(args, plovet::config::build_app_config, compiled()),
                ::testing::ExitedWithCode(0), "^Plovet is already running; showing its window.\n$");
    Args background{"plovet", "--plovet-background"};
    EXPECT_EXIT(plovet::app::run_with(background, plovet::config::build_app_config, compiled()),
                ::testing::ExitedWithCode(0), "^Plovet is already running.\n$");
}

}  // namespace
