#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "config/app_config.h"
#include "shell/fatal.h"

namespace {

using Args = std::vector<std::string>;

TEST(BackgroundFlag, matches_only_the_whole_argument)
{
    struct Case {
        Args args;
        bool expected;
    };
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
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(plovet::app::background_flag(c.args), c.expected) << shown;
    }
}

plovet::config::AppConfig config_with_two_main_windows(plovet::config::AssetStore assets)
{
    auto config = plovet::config::build_app_config(std::move(assets));
    config.windows.push_back(config.windows.front());
    return config;
}

plovet::config::AppConfig config_that_fails_on_its_thread(plovet::config::AssetStore)
{
    shell::fatal("the configuration could not be built");
}

TEST(RunDeathTest, a_failed_application_build_ends_with_its_error)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Args args{"plovet"};
    EXPECT_DEATH(plovet::app::run_with(args, config_with_two_main_windows,
                                       plovet::config::AssetStore::compiled()),
                 "thread 'main' panicked at src/app/run.cpp:[0-9]+:\n"
                 "error while running Plovet: a window with label `main` already exists");
}

TEST(RunDeathTest, a_failure_on_the_configuration_thread_names_that_thread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Args args{"plovet"};
    EXPECT_DEATH(plovet::app::run_with(args, config_that_fails_on_its_thread,
                                       plovet::config::AssetStore::compiled()),
                 "thread 'plovet-config' panicked at .*:\nthe configuration could not be built");
}

}  // namespace
