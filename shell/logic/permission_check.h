#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/config/permission_set.h"

namespace shell {

enum class PageOrigin {
    Local,   // served by the program's own scheme from its asset store
    Remote,  // anything else
};

// Who is calling: the labels the shell knows for the calling view, never ones the page sent.
struct PageCaller {
    std::string_view window_label;
    std::string_view webview_label;  // each window here has one view, of the window's label
    PageOrigin origin = PageOrigin::Local;
    std::string_view url;  // the page's address, matched only against remote grants
};

// What becomes of one page call before any handler sees it.
struct PermissionDecision {
    enum class Kind {
        Allowed,     // a shell command with grants that apply: hand it to its module
        OwnCommand,  // one of the program's own commands that may pass: to the command handler
        Refused,     // answer with `refusal`; nothing else sees the call
    };

    Kind kind;
    std::vector<const CommandGrant*> grants;  // the grants that apply, if Allowed
    std::string refusal;                                      // "Command {} not allowed by ACL"
};

// Checks a call of `command`, named exactly as the page sent it, against the page grants.
// Names starting "plugin:" are the shell's commands and are always checked; others are the
// program's and are checked only for a remote page or when the set says to check them.
PermissionDecision check_page_command(const PermissionSet& permissions,
                                      std::string_view command, const PageCaller& caller);

}  // namespace shell
