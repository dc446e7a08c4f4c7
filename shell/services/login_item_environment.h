#pragma once

#include <functional>
#include <string>

#include "shell/result.h"

namespace shell {

// Where the login item looks: passed in so that tests can point it at a folder of their own.
struct LoginItemEnvironment {
    // The user's home folder, or empty when none can be found.
    std::function<std::string()> home_folder;
    // The program's executable, with every symbolic link followed.
    std::function<Result<std::string>()> executable_path;
    // The user's configuration folder; when not given, .config in the home folder.
    std::function<std::string()> config_folder = {};
};

// HOME, else the account's home folder; /proc/self/exe resolved with realpath;
// XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
LoginItemEnvironment system_login_item_environment();

}  // namespace shell
