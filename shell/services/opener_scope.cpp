#include "shell/services/opener_scope.h"

#include <algorithm>

namespace shell {

namespace {

// The "url" pattern of a scope value that has one and compiles.
std::optional<GlobPattern> url_pattern(const nlohmann::json& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto it = value.find("url");
    if (it == value.end() || !it->is_string())
        return std::nullopt;
    auto pattern = parse_glob(it->get<std::string>());
    if (!pattern.ok())
        return std::nullopt;
    return pattern.value();
}

}  // namespace

Outcome check_url_scope(const std::vector<ScopeRules>& scopes, std::string_view url)
{
    const std::string refused = "Not allowed to open " + std::string(url) + ": ";
    // A control character has no place in an address and would cut it short on its way to
    // the handler.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return Error{refused + "the address holds a control character", ErrorKind::Invalid};

    std::string allowed;
    bool allow = false;
    for (const auto& scope : scopes) {
        for (const auto& value : scope.deny)
            if (auto pattern = url_pattern(value); pattern && pattern->matches(url))
                return Error{refused + "the address is denied by the pattern " + pattern->text(), ErrorKind::Refused};
        for (const auto& value : scope.allow) {
            auto pattern = url_pattern(value);
            if (!pattern)
                continue;
            allow = allow || pattern->matches(url);
            allowed += (allowed.empty() ? "" : ", ") + pattern->text();
        }
    }
    if (allow)
        return Outcome::success();
    if (allowed.empty())
        return Error{refused + "no address may be opened", ErrorKind::Refused};
    return Error{refused + "the address matches none of " + allowed, ErrorKind::Refused};
}

}  // namespace shell
