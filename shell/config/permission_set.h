// The grants that page calls are checked against.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/config/permission_pattern.h"

namespace shell {

using ScopeId = std::uint64_t;

// Scope values for a module or a command; what they mean is the receiving module's business.
struct ScopeRules {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

// Local: pages the program serves itself from its asset store. Remote: pages whose URL
// matches `url`.
struct GrantOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::optional<GlobPattern> url;
};

// The permission to call one command from some windows or web views.
struct CommandGrant {
    GrantOrigin origin;
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    std::optional<ScopeId> scope;  // a key of PermissionSet::command_scopes
};

// Which of the shell's own commands pages may call. Built resolved: it holds the final grants
// per command, not the permission names they came from. Command names are "plugin:" + module
// + "|" + command; maps are in byte order.
struct PermissionSet {
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
    std::map<ScopeId, ScopeRules> command_scopes;
    std::map<std::string, ScopeRules, std::less<>> module_scopes;  // for every granted command of the module
    // When true, the program's own commands are checked like the shell's even for its own pages.
    bool check_own_commands = false;
};

// The name under which a page calls a shell module's command: "plugin:event|listen".
std::string shell_command_name(std::string_view module, std::string_view command);

}  // namespace shell
