// The program's page grants: what its pages may call of the shell's own commands.
#pragma once

#include <array>
#include <string_view>

#include "shell/config/permission_set.h"

namespace plovet::config {

// The catalogue references the page grants come from; the set built from them holds exactly
// what these expand to in the catalogue.
inline constexpr std::array<std::string_view, 3> page_grant_references = {
    "core:default",
    "global-shortcut:allow-register",
    "opener:default",
};

// The shell commands of the catalogue's three page grants, each granted to local pages in
// the windows "color-picker", "json-formatter" and "main"; the opener's URL scope.
shell::PermissionSet build_permission_set();

}  // namespace plovet::config
