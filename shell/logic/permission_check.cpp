/*
 * Decides whether a page may call a command before any handler runs. applying_grants gathers the
 * allowed grants for the command whose origin and labels fit the caller. check_page_command turns
 * that list into allowed, passed as the program's own command, or refused.
 */
#include "shell/logic/permission_check.h"

#include <algorithm>

namespace shell {

namespace {

bool origin_applies(const GrantOrigin& origin, const PageCaller& caller)
{
    if (origin.kind == GrantOrigin::Kind::Local)
        return caller.origin == PageOrigin::Local;
    // A remote grant without a URL pattern never applies.
    return caller.origin == PageOrigin::Remote && origin.url && origin.url->matches(caller.url);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const GlobPattern& pattern) { return pattern.matches(label); });
}

std::vector<const CommandGrant*> applying_grants(const PermissionSet& permissions,
                                                 std::string_view command,
                                                 const PageCaller& caller)
{
    std::vector<const CommandGrant*> grants;
    // Any non-empty deny list for the command overrides every allow entry, whoever calls.
    if (auto denied = permissions.denied.find(command);
        denied != permissions.denied.end() && !denied->second.empty())
        return grants;
    auto allowed = permissions.allowed.find(command);
    if (allowed == permissions.allowed.end())
        return grants;
    // A grant applies when its origin fits and either the caller's webview label or its window
    // label matches one of its patterns.
    for (const CommandGrant& grant : allowed->second)
        if (origin_applies(grant.origin, caller) &&
            (any_matches(grant.webviews, caller.webview_label) ||
             any_matches(grant.windows, caller.window_label)))
            grants.push_back(&grant);
    return grants;
}

}  // namespace

PermissionDecision check_page_command(const PermissionSet& permissions,
                                      std::string_view command, const PageCaller& caller)
{
    const bool shell_command = command.starts_with("plugin:");
    // Example: a local page calling "save" with check_own_commands off is not checked, so it
    // passes as OwnCommand even with no grants or with a deny entry; the same call from a remote
    // page with no grants is refused.
    const bool checked = shell_command || permissions.check_own_commands ||
                         caller.origin != PageOrigin::Local;
    auto grants = applying_grants(permissions, command, caller);

    if (checked && grants.empty())
        return {PermissionDecision::Kind::Refused, {},
                "Command " + std::string(command) + " not allowed by ACL"};
    if (!shell_command)
        return {PermissionDecision::Kind::OwnCommand, std::move(grants), {}};
    return {PermissionDecision::Kind::Allowed, std::move(grants), {}};
}

}  // namespace shell
