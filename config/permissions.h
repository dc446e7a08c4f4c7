#pragma once

namespace plovet::config {

// Which of the shell's own commands pages may call. Empty: pages may call none of them,
// while the program's own commands pass unchecked.
struct PermissionSet {};

// The named permissions of the shell's modules.
struct PermissionCatalogue {};

}  // namespace plovet::config
