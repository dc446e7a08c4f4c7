// The catalogue's thirteen modules, written as each module's commands and default set. Every
// command gets an allow- and a deny-entry by one rule; the opener's URL scope is the one entry
// that departs from it.

#include <initializer_list>

#include "config/permission_catalogue.h"

namespace plovet::config {

namespace {

// One module as manifest_by_rule reads it: key names the manifest in the catalogue, every entry of
// commands gets an allow- and a deny-entry, and default_commands says which of those allow-entries
// the module's "default" set lists.
struct RuleModule {
    std::string_view key;
    // Each default command also has to appear here; otherwise the default set would name an
    // allow-entry that the manifest never creates.
    std::initializer_list<std::string_view> commands;
    // Named by their commands; the members are the commands' allow-entries, in this order.
    std::initializer_list<std::string_view> default_commands;
};

// The default set takes eight of the fifteen commands, the read-only ones and the listener pair;
// app_hide, set_app_theme and the other six are granted only through their own allow-entries.
const RuleModule core_app = {
    "core:app",
    {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
     "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
     "set_app_theme", "set_dock_visibility", "shell_version", "supports_multiple_windows",
     "version"},
    {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
     "remove_listener", "supports_multiple_windows"},
};

// The default set holds all four commands, only in another order.
const RuleModule core_event = {
    "core:event",
    {"emit", "emit_to", "listen", "unlisten"},
    {"listen", "unlisten", "emit", "emit_to"},
};

const RuleModule core_image = {
    "core:image",
    {"from_bytes", "from_path", "new", "rgba", "size"},
    {"new", "from_bytes", "from_path", "rgba", "size"},
};

// The default set holds all twenty-two commands, the setters included.
const RuleModule core_menu = {
    "core:menu",
    {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
     "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
     "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
     "set_checked", "set_enabled", "set_icon", "set_text", "text"},
    {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
     "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
     "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
     "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"},
};

const RuleModule core_path = {
    "core:path",
    {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
     "resolve_directory"},
    {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
     "is_absolute"},
};

const RuleModule core_resources = {
    "core:resources",
    {"close"},
    {"close"},
};

const RuleModule core_tray = {
    "core:tray",
    {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
     "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
     "set_title", "set_tooltip", "set_visible"},
    {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
     "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
     "set_show_menu_on_left_click"},
};

// Only four of the eighteen commands are in the default set: the two getters, the webview list and
// the devtools toggle. Creating, closing or moving a webview needs its own allow-entry.
const RuleModule core_webview = {
    "core:webview",
    {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
     "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
     "set_webview_background_color", "set_webview_focus", "set_webview_position",
     "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
     "webview_show", "webview_size"},
    {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
};

// The default set takes twenty-eight members: the queries (positions, sizes, is_* states,
// monitors, theme, title) plus internal_toggle_maximize. Every set_* command and show, hide, close
// and create stay outside it.
const RuleModule core_window = {
    "core:window",
    {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
     "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
     "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
     "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
     "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
     "outer_position", "outer_size", "primary_monitor", "request_user_attention",
     "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top",
     "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
     "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
     "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus",
     "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
     "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
     "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
     "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
     "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
     "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize"},
    {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
     "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
     "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
     "is_enabled", "title", "current_monitor", "primary_monitor", "monitor_from_point",
     "available_monitors", "cursor_position", "theme", "is_always_on_top", "activity_name",
     "scene_identifier", "internal_toggle_maximize"},
};

// The login-item service: catalogued, but pages are granted none of it.
const RuleModule autostart = {
    "autostart",
    {"disable", "enable", "is_enabled"},
    {"enable", "disable", "is_enabled"},
};

// Its default set is empty: each command is reachable only through its own allow-entry.
const RuleModule global_shortcut = {
    "global-shortcut",
    {"is_registered", "register", "register_all", "unregister", "unregister_all"},
    {},
};

// The default set also takes allow-default-urls, added below.
const RuleModule opener = {
    "opener",
    {"open_path", "open_url", "reveal_item_in_dir"},
    {"open_url", "reveal_item_in_dir"},
};

// The core modules' default sets, gathered in this order under "core:default".
constexpr std::string_view core_default_members[] = {
    "core:path:default",
    "core:event:default",
    "core:window:default",
    "core:webview:default",
    "core:app:default",
    "core:image:default",
    "core:resources:default",
    "core:menu:default",
    "core:tray:default",
};

// Copies the command and turns each underscore into a hyphen, leaving every other character as it
// is: "set_app_theme" gives "set-app-theme", and an empty command stays empty.
std::string hyphenated(std::string_view command)
{
    std::string text(command);
    for (char& c : text)
        if (c == '_')
            c = '-';
    return text;
}

// The default set's members and the allow-entries' keys both come from here, so they always match:
// "emit_to" gives "allow-emit-to".
std::string allow_identifier(std::string_view command)
{
    return "allow-" + hyphenated(command);
}

// The default set is filled first, with identifiers only and in default_commands order. The
// entries follow, two per command, each keyed by its own identifier. For "open_url" that means
// "allow-open-url" allowing open_url and "deny-open-url" denying it.
shell::PermissionManifest manifest_by_rule(const RuleModule& module)
{
    shell::PermissionManifest manifest;
    manifest.default_set.identifier = "default";
    for (std::string_view command : module.default_commands)
        manifest.default_set.members.push_back(allow_identifier(command));
    for (std::string_view command : module.commands) {
        shell::PermissionEntry allow{.identifier = allow_identifier(command),
                              .allowed_commands = {std::string(command)}};
        // The deny-entry names the same command under denied_commands, so a set can exclude a
        // single command by identifier.
        shell::PermissionEntry deny{.identifier = "deny-" + hyphenated(command),
                             .denied_commands = {std::string(command)}};
        manifest.permissions.emplace(allow.identifier, std::move(allow));
        manifest.permissions.emplace(deny.identifier, std::move(deny));
    }
    return manifest;
}

// Takes the rule-made manifest and adds one entry that grants no command, only a URL scope.
// Because it is appended last, the default set reads allow-open-url, allow-reveal-item-in-dir,
// allow-default-urls.
shell::PermissionManifest opener_manifest()
{
    shell::PermissionManifest manifest = manifest_by_rule(opener);
    // The scope starts as an empty vector rather than unset, so the loop below can append to it
    // through ->.
    shell::PermissionEntry default_urls{.identifier = "allow-default-urls",
                                 .scope_allow = std::vector<nlohmann::json>{}};
    // Each pattern becomes an object {"url": pattern}, the same four patterns in the same order as
    // opener_urls in permission_set.cpp.
    for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"})
        default_urls.scope_allow->push_back(nlohmann::json{{"url", url}});
    manifest.default_set.members.push_back(default_urls.identifier);
    manifest.permissions.emplace(default_urls.identifier, std::move(default_urls));
    return manifest;
}

// Core has no permissions of its own. Its default set only names the other core modules' default
// sets by their full "module:default" references.
shell::PermissionManifest core_manifest()
{
    shell::PermissionManifest manifest;
    manifest.default_set.identifier = "default";
    manifest.default_set.members.assign(std::begin(core_default_members),
                                        std::end(core_default_members));
    return manifest;
}

}  // namespace

// Eleven modules are built by the rule. "core" and "opener" are added after them from their own
// builders, for thirteen keys in all.
shell::PermissionCatalogue build_permission_catalogue()
{
    shell::PermissionCatalogue catalogue;
    for (const RuleModule* module : {&autostart, &core_app, &core_event, &core_image, &core_menu,
                                     &core_path, &core_resources, &core_tray, &core_webview,
                                     &core_window, &global_shortcut})
        catalogue.modules.emplace(module->key, manifest_by_rule(*module));
    // "core" clashes with none of the rule keys, since each core module key carries a ":" suffix
    // such as "core:app".
    catalogue.modules.emplace("core", core_manifest());
    catalogue.modules.emplace(opener.key, opener_manifest());
    return catalogue;
}

}  // namespace plovet::config
