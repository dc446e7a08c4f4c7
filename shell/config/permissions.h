#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace shell {

// ---- Label patterns -------------------------------------------------------------------------

// A compiled window, web-view or URL pattern. It must match the whole text, case-sensitively:
// "*" stands for any run of bytes, "?" for one byte (labels are ASCII), "\" takes the next
// character literally; every other character stands for itself.
class GlobPattern {
public:
    bool matches(std::string_view text) const;
    const std::string& text() const { return m_text; }

private:
    friend Result<GlobPattern> parse_glob(std::string_view pattern);

    struct Token {
        enum class Kind { Literal, AnyChar, AnyRun };
        Kind kind;
        char literal = 0;
    };

    std::string m_text;
    std::vector<Token> m_tokens;
};

// Fails for an empty pattern and for one that ends in a lone "\".
Result<GlobPattern> parse_glob(std::string_view pattern);

// ---- The grants that page calls are checked against -----------------------------------------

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

// ---- The catalogue of named permissions -----------------------------------------------------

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
