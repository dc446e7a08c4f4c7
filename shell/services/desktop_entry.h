#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace shell {

// The Exec value of a desktop entry that runs `args`: each argument quoted where it holds a
// reserved character, "%" written "%%", then escaped as a string value. Fails for text that
// no desktop entry can carry (not UTF-8, control characters).
Result<std::string> desktop_exec_value(const std::vector<std::string>& args);

// The XDG autostart entry that starts `args` at login: a desktop entry of type Application.
Result<std::string> autostart_desktop_entry(std::string_view name, const std::vector<std::string>& args);

}  // namespace shell
