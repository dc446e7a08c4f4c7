#pragma once

#include <optional>
#include <string_view>

#include "shell/config/version.h"

namespace plovet::config {

// Nothing when the text is not a valid semantic version.
std::optional<shell::Version> parse_version(std::string_view text);

}  // namespace plovet::config
