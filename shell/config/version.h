/*
 * A semantic version's fields; the defaulted equality compares all five, build metadata included,
 * though SemVer ignores it for precedence.
 */
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// A Semantic Versioning 2.0.0 version.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build_metadata;

    bool operator==(const Version&) const = default;
};

}  // namespace shell
