// The program's configuration: the values it hands to the shell at start.
#pragma once

#include <vector>

#include "shell/config/app_config.h"

namespace plovet::config {

// The window table, in the order the shell creates the windows.
std::vector<shell::WindowSpec> window_table();

// The compiled-in configuration; takes over the asset store.
shell::AppConfig build_app_config(shell::AssetStore assets);

}  // namespace plovet::config
