#pragma once

#include <span>
#include <string>

#include "config/app_config.h"

namespace plovet::app {

// True when some argument, the program path included, is exactly "--plovet-background".
bool background_flag(std::span<const std::string> args);

// The program's whole start-up; the process ends inside it.
[[noreturn]] void run();

using ConfigBuilder = config::AppConfig (*)(config::AssetStore);

// run's steps with the outside world passed in: the arguments, the configuration builder
// and the asset store.
[[noreturn]] void run_with(std::span<const std::string> args, ConfigBuilder build_config,
                           config::AssetStore assets);

}  // namespace plovet::app
