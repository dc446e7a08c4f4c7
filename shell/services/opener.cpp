/*
 * Carries the opener module's two page commands to the platform. open_url checks the address
 * against the module's scope and the scopes of the call's grants before opening it.
 * reveal_item_in_dir validates a path and asks the file manager to select it, opening the parent
 * folder where no file manager takes the request. Both public methods fail until attach has set
 * the application, and file_uri builds the file: addresses handed to the file manager and to
 * open_uri.
 */
#include "shell/services/opener.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/command_args.h"
#include "shell/services/opener_scope.h"

namespace shell {

namespace {

constexpr std::string_view prefix = "plugin:opener|";

Outcome not_attached()
{
    return Error{"the opener is not attached to an application"};
}

CommandReply reply_of(const Outcome& outcome)
{
    return outcome.ok() ? CommandReply::null() : CommandReply::error(outcome.error().text);
}

}  // namespace

std::string file_uri(std::string_view absolute_path)
{
    static constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Bytes are taken unsigned, so a UTF-8 byte such as 0xC3 splits into hex[0xC] and hex[0x3],
    // giving %C3, never a negative index.
    for (unsigned char c : absolute_path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kept.find(char(c)) != std::string_view::npos) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xf];
        }
    }
    return uri;
}

Outcome OpenerService::open_url(const std::string& uri) const
{
    if (!m_app)
        return not_attached();
    return m_app->platform().open_uri(uri);
}

Outcome OpenerService::reveal_item_in_dir(const std::string& path) const
{
    if (!m_app)
        return not_attached();
    const std::string refused = "Cannot reveal " + path + ": ";
    // A NUL would end the path early at any C-level call, so such a path is refused before any
    // lookup.
    if (path.find('\0') != std::string::npos)
        return Error{refused + "the path holds a NUL character", ErrorKind::Invalid};
    std::filesystem::path item(path);
    if (!item.is_absolute())
        return Error{refused + "the path is not absolute", ErrorKind::Invalid};
    std::error_code error;
    // With an error_code, a failed check such as a permission error counts the same as a missing
    // item.
    if (!std::filesystem::exists(item, error))
        return Error{refused + "no such file or folder"};

    // "/srv/data/" names the folder "/srv/data", which is shown in "/srv".
    item = item.lexically_normal();
    // After lexically_normal, "/srv/data/" has an empty filename, and parent_path gives
    // "/srv/data". The root "/" has no relative path and is kept as it is.
    if (!item.has_filename() && item.has_relative_path())
        item = item.parent_path();
    auto shown = m_app->platform().file_manager().show_item(file_uri(item.string()));
    if (!shown.ok())
        return Error{refused + shown.error().text, shown.error().kind};
    // Absent means no file manager took the request; opening the parent folder still shows where
    // the item is.
    if (shown.value() == FileManager::Request::Absent)
        return m_app->platform().open_uri(file_uri(item.parent_path().string()));
    return Outcome::success();
}

CommandReply OpenerService::page_open_url(const CommandCall& call,
                                          std::span<const CommandGrant* const> grants) const
{
    auto url = command_argument<std::string>(call, "url");
    if (!url.ok())
        return CommandReply::error(url.error().text);
    const nlohmann::json& args = call.args();
    // A non-null "with" is always refused: a string gets an error naming the handler, and any
    // other type gets an argument error.
    if (auto with = args.find("with"); with != args.end() && !with->is_null()) {
        if (!with->is_string())
            return CommandReply::error("invalid args `with` for command `" + call.name() +
                                       "`: expected a string or null");
        return CommandReply::error("Cannot open " + url.value() + " with " + with->get<std::string>() +
                                   ": addresses open only with the desktop's default handler");
    }

    // The module's scope holds for every granted command; a grant may add its own.
    const auto& permissions = m_app->config().permissions;
    // All scopes are checked together, so a deny pattern in any of them refuses, and an allow
    // pattern in any one is enough.
    std::vector<ScopeRules> scopes;
    if (auto it = permissions.module_scopes.find("opener"); it != permissions.module_scopes.end())
        scopes.push_back(it->second);
    for (const auto* grant : grants)
        if (grant->scope)
            if (auto it = permissions.command_scopes.find(*grant->scope); it != permissions.command_scopes.end())
                scopes.push_back(it->second);
    if (Outcome in_scope = check_url_scope(scopes, url.value()); !in_scope.ok())
        return CommandReply::error(in_scope.error().text);
    return reply_of(open_url(url.value()));
}

CommandReply OpenerService::page_reveal_item_in_dir(const CommandCall& call) const
{
    auto path = command_argument<std::string>(call, "path");
    if (!path.ok())
        return CommandReply::error(path.error().text);
    return reply_of(reveal_item_in_dir(path.value()));
}

bool OpenerService::handle_page_command(CommandCall& call,
                                        std::span<const CommandGrant* const> grants)
{
    // rfind at position 0 tests for the prefix only at the start. Before attach, no command is
    // claimed and false is returned.
    if (!m_app || call.name().rfind(prefix, 0) != 0)
        return false;
    const std::string_view command = std::string_view(call.name()).substr(prefix.size());
    if (command == "open_url")
        call.respond(page_open_url(call, grants));
    else if (command == "reveal_item_in_dir")
        call.respond(page_reveal_item_in_dir(call));
    else
        return false;
    return true;
}

}  // namespace shell
