#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plovet::config {

// A Semantic Versioning 2.0.0 version.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build_metadata;

    bool operator==(const Version&) const = default;
};

// Nothing when the text is not a valid semantic version.
std::optional<Version> parse_version(std::string_view text);

}  // namespace plovet::config
