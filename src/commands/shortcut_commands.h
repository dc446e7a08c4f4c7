#pragma once

#include <string_view>

#include "shell/app.h"
#include "base/result.h"

namespace plovet::commands {

// Registers the tool's shortcut; the error is the lookup's or the shortcut service's text.
shell::Outcome register_shortcut(shell::App& app, std::string_view name);

// Releases the tool's shortcut and prints "Shortcut unregistered: {canonical text}".
shell::Outcome unregister_shortcut(shell::App& app, std::string_view name);

}  // namespace plovet::commands
