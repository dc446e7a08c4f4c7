/*
 * Builds the page permission set from three inputs: one local-origin grant covering the windows in
 * granted_windows, the commands in granted_commands, and the opener URL patterns. The grant is
 * built once. Every command is then stored under its shell command name with a list holding just
 * that grant, and the opener module gets the four patterns as its allowed scope. Checking of the
 * program's own commands is switched off at the end.
 */
#include "config/permission_set.h"

#include <initializer_list>

#include "base/fatal.h"

namespace plovet::config {

namespace {

// module is the short module name given to shell_command_name, such as "app" rather than
// "core:app".
struct ModuleGrants {
    std::string_view module;
    std::initializer_list<std::string_view> commands;
};

// What the core default set, the shortcut service's allow-register and the opener's default
// set give, resolved; a unit test holds it against the catalogue.
const ModuleGrants granted_commands[] = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
             "shell_version", "supports_multiple_windows", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"global-shortcut", {"register"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items",
              "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
              "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
              "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
              "set_text", "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
    {"resources", {"close"}},
    {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
              "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
              "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                 "webview_size"}},
    {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                "outer_position", "outer_size", "primary_monitor", "scale_factor",
                "scene_identifier", "theme", "title"}},
};

// "kill-port" is left out on purpose: its page uses only the program's own commands.
constexpr std::string_view granted_windows[] = {"color-picker", "json-formatter", "main"};

// These match the URL scope of the catalogue's allow-default-urls, in the same order.
constexpr std::string_view opener_urls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// Each window label is compiled as a glob. If any label fails to compile, the program stops
// through base::fatal, so a grant is never handed out with fewer windows than listed.
shell::CommandGrant local_grant_to_windows()
{
    shell::CommandGrant grant;
    grant.origin.kind = shell::GrantOrigin::Kind::Local;
    for (std::string_view label : granted_windows) {
        auto pattern = shell::parse_glob(label);
        if (!pattern.ok())
            base::fatal("the window pattern of a page grant does not compile: " +
                        pattern.error().text);
        grant.windows.push_back(std::move(pattern.value()));
    }
    return grant;
}

}  // namespace

// Each command's entry is assigned a list holding only the one shared grant, so it replaces
// whatever the set held for that name.
shell::PermissionSet build_permission_set()
{
    shell::PermissionSet set;
    const shell::CommandGrant grant = local_grant_to_windows();
    for (const auto& module : granted_commands)
        for (std::string_view command : module.commands)
            set.allowed[shell::shell_command_name(module.module, command)] = {grant};

    // operator[] creates the opener's scope rules if they do not exist yet, and the patterns are
    // appended to them.
    shell::ScopeRules& opener = set.module_scopes["opener"];
    for (std::string_view url : opener_urls)
        opener.allow.push_back(nlohmann::json{{"url", url}});

    set.check_own_commands = false;
    return set;
}

}  // namespace plovet::config
