#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace shell {

// The launch-agent property list: twelve lines joined by line feeds, no final line feed.
// Fails for a name or argument that no XML document can carry (not UTF-8, control characters).
Result<std::string> launch_agent_plist(std::string_view name, const std::vector<std::string>& args);

}  // namespace shell
