// The program's catalogue of named permissions, and how a reference into it expands.
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/config/permission_catalogue.h"

namespace plovet::config {

// One command of one module: `new` of "core:menu" and `new` of "core:tray" differ.
struct ModuleCommand {
    std::string module;  // the catalogue's module key
    std::string command;

    auto operator<=>(const ModuleCommand&) const = default;
};

// What a permission grants once every set in it is followed, in member order.
struct ExpandedPermissions {
    std::vector<ModuleCommand> allowed;
    std::vector<ModuleCommand> denied;
    std::map<std::string, std::vector<nlohmann::json>, std::less<>> scope_allow;  // by module key
};

// Follows a reference "module-key:identifier" (split at its last ":") to an entry or a group
// of the catalogue and expands it. Fails for an unknown module or identifier and for a set
// that contains itself.
base::Result<ExpandedPermissions> expand_permission(const shell::PermissionCatalogue& catalogue,
                                                    std::string_view reference);

// The shell module name of a catalogue key: "core:event" is "event", a service's key is its name.
std::string_view shell_module_of(std::string_view module_key);

// The thirteen modules of the shell and its three services.
shell::PermissionCatalogue build_permission_catalogue();

}  // namespace plovet::config
