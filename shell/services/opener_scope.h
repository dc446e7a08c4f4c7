#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/config/permission_set.h"
#include "shell/result.h"

namespace shell {

// Checks an address against the opener's scope values, {"url": pattern} each, the patterns
// compiled as window labels are ("*" any run, "?" one byte, whole text, case-sensitive). An
// address may be opened when it matches an allow pattern and no deny pattern; values of
// another form name no address and are passed over. The refusal names the address.
Outcome check_url_scope(const std::vector<ScopeRules>& scopes, std::string_view url);

}  // namespace shell
