#pragma once

#include <span>
#include <string>

#include "shell/app.h"
#include "shell/config/app_config.h"

namespace plovet::app {

// True when some argument, the program path included, is exactly "--plovet-background".
bool background_flag(std::span<const std::string> args);

// A later start of the program in the session handed over to this one: it shows and focuses
// the main window as "Open Plovet" does, unless that start was a background one.
void handle_later_start(shell::App& app, std::span<const std::string> args);

// The program's whole start-up; the process ends inside it.
[[noreturn]] void run();

using ConfigBuilder = shell::AppConfig (*)(shell::AssetStore);

// run's steps with the outside world passed in: the arguments, the configuration builder
// and the asset store.
[[noreturn]] void run_with(std::span<const std::string> args, ConfigBuilder build_config,
                           shell::AssetStore assets);

}  // namespace plovet::app
