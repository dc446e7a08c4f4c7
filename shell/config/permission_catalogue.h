// The catalogue of named permissions: the record types and their look-ups.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

struct PermissionEntry {
    std::string identifier;
    std::vector<std::string> allowed_commands = {};
    std::vector<std::string> denied_commands = {};
    std::optional<std::vector<nlohmann::json>> scope_allow = {};
    std::optional<std::vector<nlohmann::json>> scope_deny = {};
};

// A named set of permissions. A bare member names an entry of the same module; a member of
// another module is written as that module's key, ":" and the identifier ("core:app:default").
struct PermissionGroup {
    std::string identifier;
    std::vector<std::string> members;  // in the set's own order, not sorted
};

struct PermissionManifest {
    PermissionGroup default_set;
    std::map<std::string, PermissionEntry, std::less<>> permissions;
    std::map<std::string, PermissionGroup, std::less<>> groups;  // beside the default set

    const PermissionEntry* entry(std::string_view identifier) const;
    // "default" gives the default set.
    const PermissionGroup* group(std::string_view identifier) const;
};

struct PermissionCatalogue {
    std::map<std::string, PermissionManifest, std::less<>> modules;  // by key, byte order

    const PermissionManifest* module(std::string_view key) const;
};

}  // namespace shell
