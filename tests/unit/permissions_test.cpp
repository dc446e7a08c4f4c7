/*
 * Tests the page permission layer in three parts: label glob patterns, the command decisions made
 * by check_page_command against the resolved PermissionSet, and the catalogue of permission
 * manifests with expand_permission. The built set and catalogue are each made once and shared by
 * all tests. A test that needs different grants copies the shared set and changes only the copy.
 * One test expands page_grant_references through the catalogue and compares the result with the
 * resolved set, so the two cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/asset_tables.h"
#include "config/permission_catalogue.h"
#include "config/permission_set.h"
#include "shell/logic/permission_check.h"

namespace {

using plovet::config::build_permission_catalogue;
using plovet::config::build_permission_set;
using plovet::config::expand_permission;
using shell::CommandGrant;
using shell::GrantOrigin;
using shell::parse_glob;
using shell::PermissionCatalogue;
using shell::PermissionManifest;
using shell::PermissionSet;
using shell::check_page_command;
using shell::PageCaller;
using shell::PageOrigin;
using Kind = shell::PermissionDecision::Kind;

// Built on first use and shared by every test; tests that change grants take a copy (as the
// denials test does), so this one stays as built.
const PermissionSet& page_permissions()
{
    static const PermissionSet set = build_permission_set();
    return set;
}

// Built on first use and shared; expand_permission and the module lookups below all read this same
// instance.
const PermissionCatalogue& catalogue()
{
    static const PermissionCatalogue built = build_permission_catalogue();
    return built;
}

// On an unknown key this records a non-fatal failure and returns a static empty manifest, so the
// caller keeps a valid reference and its lookups simply find nothing instead of dereferencing
// null.
const PermissionManifest& module(std::string_view key)
{
    const PermissionManifest* found = catalogue().module(key);
    if (!found)
        ADD_FAILURE() << "no module " << key;
    static const PermissionManifest none;
    return found ? *found : none;
}

// A caller from the app's own page whose window label and webview label are both `label`; grants
// on windows and grants on webviews therefore see the same text.
PageCaller local(std::string_view label)
{
    return {label, label, PageOrigin::Local, "plovet://localhost/index.html"};
}

// The URL defaults to one that no built grant names; the remote-grant test passes its own URL to
// exercise origin patterns.
PageCaller remote(std::string_view label, std::string_view url = "https://example.com/")
{
    return {label, label, PageOrigin::Remote, url};
}

// The exact refusal text for any refused command, e.g. "list_ports" gives "Command list_ports not
// allowed by ACL".
std::string refusal(std::string_view command)
{
    return "Command " + std::string(command) + " not allowed by ACL";
}

// A refusal is checked in all three parts: its kind, its message, and that no grant is reported
// alongside it.
void expect_refused(const PermissionSet& set, std::string_view command, const PageCaller& caller)
{
    auto decision = check_page_command(set, command, caller);
    EXPECT_EQ(decision.kind, Kind::Refused) << command << " from " << caller.window_label;
    EXPECT_EQ(decision.refusal, refusal(command));
    EXPECT_TRUE(decision.grants.empty());
}

// The three windows named by every built grant; the order here is irrelevant because the grant
// stores its patterns sorted.
const char* const granted_windows[] = {"main", "json-formatter", "color-picker"};
// Near misses of the granted labels as well as the one window without grants.
const char* const ungranted_windows[] = {"kill-port", "Main", "KILL-PORT", "Color-Picker",
                                         "main ", "json", "", "*"};
// Names without the "plugin:" form; while check_own_commands is false they come back as OwnCommand
// rather than being matched against grants.
const char* const own_commands[] = {"list_ports", "kill_port", "get_picked_color",
                                    "register_shortcut", "unregister_shortcut"};

// Keeps the manifest's own iteration order, so ordering tests can compare whole sequences or
// positions.
std::vector<std::string> identifiers(const PermissionManifest& manifest)
{
    std::vector<std::string> ids;
    for (const auto& [id, entry] : manifest.permissions)
        ids.push_back(id);
    return ids;
}

// Turns a command name into its identifier spelling, e.g. "emit_to" becomes "emit-to", as in
// "allow-emit-to".
std::string hyphenated(std::string text)
{
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

// ---- Label patterns -------------------------------------------------------------------------

TEST(GlobPattern, matches_the_whole_label_case_sensitively)
{
    struct Row {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // Matching covers the whole label and is case-sensitive: '*' spans any run, including an empty
    // one ("kill-*" matches "kill-"), '?' takes exactly one character, and a backslash makes the
    // star literal. "a*b*c" against "abcbc" needs the stars to try more than their first fit.
    // text() must return the pattern exactly as written.
    const Row rows[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "mai", false},
        {"main", "", false},
        {"kill-*", "kill-port", true},
        {"kill-*", "kill-", true},
        {"kill-*", "kill", false},
        {"*-port", "kill-port", true},
        {"?ain", "main", true},
        {"?ain", "ain", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "abcbc", true},
        {"a*b*c", "axxbyy", false},
        {"*", "", true},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"https://*", "https://example.com/a", true},
        {"https://*", "http://example.com/", false},
    };
    for (const auto& row : rows) {
        auto pattern = parse_glob(row.pattern);
        ASSERT_TRUE(pattern.ok()) << row.pattern;
        EXPECT_EQ(pattern.value().matches(row.text), row.matches)
            << row.pattern << " against '" << row.text << "'";
        EXPECT_EQ(pattern.value().text(), row.pattern);
    }
}

TEST(GlobPattern, refuses_an_empty_pattern_and_a_trailing_escape)
{
    // Both the empty pattern and a lone trailing backslash fail to parse, each with its own fixed
    // message.
    auto empty = parse_glob("");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().text, "a label pattern must not be empty");
    auto trailing = parse_glob("main\\");
    ASSERT_FALSE(trailing.ok());
    EXPECT_EQ(trailing.error().text, "the label pattern `main\\` ends in a lone `\\`");
}

// ---- The page grants ------------------------------------------------------------------------

TEST(PagePermissions, grant_the_listed_commands_per_module_to_local_pages_of_three_windows)
{
    // The built set has no denials, no per-command scopes and no checks on own commands; only the
    // allow side and one module scope are used.
    const PermissionSet& set = page_permissions();
    EXPECT_TRUE(set.denied.empty());
    EXPECT_TRUE(set.command_scopes.empty());
    EXPECT_FALSE(set.check_own_commands);

    // allowed is ordered by name, so begin and rbegin give the byte-order first and last of the 95
    // names.
    ASSERT_EQ(set.allowed.size(), 95u);
    EXPECT_EQ(set.allowed.begin()->first, "plugin:app|bundle_type");
    EXPECT_EQ(set.allowed.rbegin()->first, "plugin:window|title");

    std::map<std::string, int> per_module;
    for (const auto& [name, grants] : set.allowed) {
        ASSERT_TRUE(name.starts_with("plugin:")) << name;
        // The module is the text between the seven-character "plugin:" prefix and the '|', e.g.
        // "plugin:window|title" gives "window".
        per_module[name.substr(7, name.find('|') - 7)]++;
        ASSERT_EQ(grants.size(), 1u) << name;
        // Every command carries exactly one grant: local origin, the three windows in sorted
        // order, no webview patterns and no scope.
        const CommandGrant& grant = grants[0];
        EXPECT_EQ(grant.origin.kind, GrantOrigin::Kind::Local) << name;
        std::vector<std::string> windows;
        for (const auto& pattern : grant.windows)
            windows.push_back(pattern.text());
        EXPECT_EQ(windows, (std::vector<std::string>{"color-picker", "json-formatter", "main"}));
        EXPECT_TRUE(grant.webviews.empty());
        EXPECT_FALSE(grant.scope);
    }
    // These counts sum to 95: 8+4+1+5+22+2+8+1+12+4+28.
    EXPECT_EQ(per_module, (std::map<std::string, int>{{"app", 8}, {"event", 4},
                                                      {"global-shortcut", 1}, {"image", 5},
                                                      {"menu", 22}, {"opener", 2}, {"path", 8},
                                                      {"resources", 1}, {"tray", 12},
                                                      {"webview", 4}, {"window", 28}}));

    // Only the opener module has a scope: the four URL allow patterns that come from its
    // allow-default-urls entry, with nothing denied.
    ASSERT_EQ(set.module_scopes.size(), 1u);
    const auto& opener = set.module_scopes.at("opener");
    EXPECT_EQ(opener.allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                         {{"url", "tel:*"}},
                                                         {{"url", "http://*"}},
                                                         {{"url", "https://*"}}}));
    EXPECT_TRUE(opener.deny.empty());
}

TEST(PagePermissions, every_granted_command_is_allowed_only_from_the_three_windows)
{
    const PermissionSet& set = page_permissions();
    for (const auto& [name, grants] : set.allowed) {
        for (const char* label : granted_windows) {
            // The decision must point at the grant stored in the set itself; the test compares the
            // address, not a copy.
            auto decision = check_page_command(set, name, local(label));
            EXPECT_EQ(decision.kind, Kind::Allowed) << name << " from " << label;
            ASSERT_EQ(decision.grants.size(), 1u);
            EXPECT_EQ(decision.grants[0], &grants[0]);
            EXPECT_TRUE(decision.refusal.empty());
        }
        // Near misses of the labels are refused, and so is a remote page showing the window
        // "main".
        for (const char* label : ungranted_windows)
            expect_refused(set, name, local(label));
        expect_refused(set, name, remote("main"));
    }
}

TEST(PagePermissions, catalogue_commands_without_a_grant_and_unknown_names_are_refused)
{
    // Lookup of a name is exact: differences of case, a trailing blank, the catalogue's "core:"
    // module key or a missing command part all miss. Catalogued commands outside every granted set
    // are refused as well.
    const char* const refused[] = {
        // Catalogued, but in no granted set.
        "plugin:autostart|enable",
        "plugin:autostart|disable",
        "plugin:autostart|is_enabled",
        "plugin:global-shortcut|register_all",
        "plugin:global-shortcut|unregister",
        "plugin:global-shortcut|unregister_all",
        "plugin:global-shortcut|is_registered",
        "plugin:opener|open_path",
        "plugin:window|set_title",
        "plugin:window|close",
        "plugin:app|app_hide",
        "plugin:app|set_dock_visibility",
        "plugin:webview|create_webview",
        // Unknown modules and names that only resemble granted ones.
        "plugin:nothing|here",
        "plugin:core:event|listen",
        "plugin:Event|listen",
        "plugin:event|Listen",
        "plugin:event|listen ",
        "plugin:event",
        "plugin:event|",
        "plugin:",
        "plugin:window|allow-title",
    };
    const PermissionSet& set = page_permissions();
    for (const char* name : refused)
        for (const char* label : {"main", "json-formatter", "color-picker", "kill-port"})
            expect_refused(set, name, local(label));
}

TEST(PagePermissions, own_commands_pass_unchecked_from_every_window_of_own_pages)
{
    const PermissionSet& set = page_permissions();
    // "kill-port" and "Main" hold no grants, yet every own command and even an unknown plain name
    // comes back OwnCommand from a local page.
    for (const char* label : {"main", "json-formatter", "color-picker", "kill-port", "Main"}) {
        for (const char* name : own_commands) {
            auto decision = check_page_command(set, name, local(label));
            EXPECT_EQ(decision.kind, Kind::OwnCommand) << name << " from " << label;
            EXPECT_TRUE(decision.refusal.empty());
        }
        // An unknown name goes on to the command handler too, which answers it as not found.
        EXPECT_EQ(check_page_command(set, "no_such_command", local(label)).kind, Kind::OwnCommand);
    }
}

TEST(PagePermissions, a_remote_page_is_refused_every_command)
{
    const PermissionSet& set = page_permissions();
    // A remote caller is refused own commands too, even though check_own_commands is false.
    for (const char* label : {"main", "kill-port"}) {
        for (const char* name : own_commands)
            expect_refused(set, name, remote(label));
        expect_refused(set, "plugin:event|listen", remote(label));
    }
}

// The grants of this build use one branch of each rule; these sets use the others.
TEST(PagePermissions, denials_own_command_checks_remote_and_webview_grants)
{
    // value() is taken without checking, so every pattern text used below must parse.
    auto pattern = [](const char* text) { return parse_glob(text).value(); };

    // A denial that lists the grant allowing the command overrides that allow; a denial with an
    // empty grant list leaves the allow in force.
    PermissionSet denied = page_permissions();
    denied.denied["plugin:event|listen"] = {denied.allowed.at("plugin:event|listen")};
    denied.denied["plugin:event|unlisten"] = {};  // a denial without grants denies nothing
    expect_refused(denied, "plugin:event|listen", local("main"));
    EXPECT_EQ(check_page_command(denied, "plugin:event|unlisten", local("main")).kind,
              Kind::Allowed);

    // With checks on, an own command needs a grant of its own. Copying the event|listen grant lets
    // it through for the three windows only, and the decision is still OwnCommand rather than
    // Allowed.
    PermissionSet checked = page_permissions();
    checked.check_own_commands = true;
    expect_refused(checked, "list_ports", local("main"));
    checked.allowed["list_ports"] = {checked.allowed.at("plugin:event|listen")};
    EXPECT_EQ(check_page_command(checked, "list_ports", local("main")).kind, Kind::OwnCommand);
    expect_refused(checked, "list_ports", local("kill-port"));

    // A remote grant needs both the caller's URL to match its origin pattern and the window label
    // to match; the same window on a local page is refused.
    PermissionSet remote_grant;
    CommandGrant site;
    site.origin.kind = GrantOrigin::Kind::Remote;
    site.origin.url = pattern("https://example.com/*");
    site.windows = {pattern("main")};
    remote_grant.allowed["plugin:event|listen"] = {site};
    EXPECT_EQ(check_page_command(remote_grant, "plugin:event|listen",
                                 remote("main", "https://example.com/page"))
                  .kind,
              Kind::Allowed);
    expect_refused(remote_grant, "plugin:event|listen", remote("main", "https://example.org/"));
    expect_refused(remote_grant, "plugin:event|listen", local("main"));

    PermissionSet webview_grant;
    // A grant with only webview patterns is matched on the caller's webview label. "panel-1"
    // inside window "main" passes, while local("main"), whose webview label is "main", is refused.
    CommandGrant view{.origin = {}, .windows = {}, .webviews = {pattern("panel-*")}, .scope = {}};
    webview_grant.allowed["plugin:event|listen"] = {view};
    PageCaller panel{"main", "panel-1", PageOrigin::Local, {}};
    EXPECT_EQ(check_page_command(webview_grant, "plugin:event|listen", panel).kind, Kind::Allowed);
    expect_refused(webview_grant, "plugin:event|listen", local("main"));
}

TEST(PagePermissions, the_configuration_carries_the_grants_and_the_catalogue)
{
    // The configuration built from the compiled assets carries the same 95 grants, the opener
    // scope and all 13 catalogue modules.
    auto config = plovet::config::build_app_config(plovet::config::compiled_assets());
    EXPECT_EQ(config.permissions.allowed.size(), 95u);
    EXPECT_EQ(config.permissions.module_scopes.count("opener"), 1u);
    EXPECT_EQ(config.catalogue.modules.size(), 13u);
}

// The grants are kept resolved beside the catalogue; the two must not drift apart.
TEST(PagePermissions, grants_are_exactly_what_the_granted_permissions_expand_to)
{
    // Each grant reference is expanded through the catalogue, turned into the shell's
    // "plugin:module|command" name through shell_module_of, and its scope values are gathered per
    // shell module. Both the name set and the scopes must equal what the resolved set holds; any
    // expansion with denials fails the test.
    std::set<std::string> expanded;
    std::map<std::string, std::vector<nlohmann::json>> scopes;
    for (std::string_view reference : plovet::config::page_grant_references) {
        auto expansion = expand_permission(catalogue(), reference);
        ASSERT_TRUE(expansion.ok()) << reference << ": " << expansion.error().text;
        EXPECT_TRUE(expansion.value().denied.empty()) << reference;
        for (const auto& allowed : expansion.value().allowed)
            expanded.insert(shell::shell_command_name(
                plovet::config::shell_module_of(allowed.module), allowed.command));
        for (const auto& [module_key, values] : expansion.value().scope_allow) {
            auto& into = scopes[std::string(plovet::config::shell_module_of(module_key))];
            into.insert(into.end(), values.begin(), values.end());
        }
    }

    std::set<std::string> granted;
    for (const auto& [name, grants] : page_permissions().allowed)
        granted.insert(name);
    EXPECT_EQ(granted, expanded);

    std::map<std::string, std::vector<nlohmann::json>> module_scopes;
    for (const auto& [module, rules] : page_permissions().module_scopes)
        module_scopes[module] = rules.allow;
    EXPECT_EQ(module_scopes, scopes);
}

// ---- The catalogue --------------------------------------------------------------------------

TEST(PermissionCatalogue, holds_thirteen_modules_in_byte_order_with_their_entry_counts)
{
    // Expected in byte order, so "core" precedes "core:app" as its prefix; "core" holds no entries
    // of its own, only its default set. The counts sum to 349.
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"autostart", 6},     {"core", 0},          {"core:app", 30},
        {"core:event", 8},    {"core:image", 10},   {"core:menu", 44},
        {"core:path", 16},    {"core:resources", 2}, {"core:tray", 24},
        {"core:webview", 36}, {"core:window", 156}, {"global-shortcut", 10},
        {"opener", 7},
    };
    std::vector<std::pair<std::string, std::size_t>> actual;
    std::size_t total = 0;
    for (const auto& [key, manifest] : catalogue().modules) {
        actual.emplace_back(key, manifest.permissions.size());
        total += manifest.permissions.size();
        // No module declares named groups; each has only a default set whose identifier is
        // "default".
        EXPECT_TRUE(manifest.groups.empty()) << key;
        EXPECT_EQ(manifest.default_set.identifier, "default");
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(total, 349u);
}

TEST(PermissionCatalogue, every_entry_but_the_opener_urls_allows_or_denies_its_one_command)
{
    // Apart from opener's allow-default-urls, each entry names one command. allow-X allows it,
    // deny-X denies it, and the identifier is the prefix plus the hyphenated command. Every
    // allowed command has a matching deny entry. Any identifier without the allow- prefix is
    // checked as a deny entry.
    for (const auto& [key, manifest] : catalogue().modules) {
        SCOPED_TRACE(key);
        std::set<std::string> allowed, denied;
        for (const auto& [id, entry] : manifest.permissions) {
            EXPECT_EQ(entry.identifier, id);
            if (key == "opener" && id == "allow-default-urls")
                continue;
            EXPECT_FALSE(entry.scope_allow || entry.scope_deny) << id;
            if (id.starts_with("allow-")) {
                ASSERT_EQ(entry.allowed_commands.size(), 1u) << id;
                EXPECT_TRUE(entry.denied_commands.empty()) << id;
                EXPECT_EQ(id, "allow-" + hyphenated(entry.allowed_commands[0]));
                allowed.insert(entry.allowed_commands[0]);
            } else {
                ASSERT_EQ(entry.denied_commands.size(), 1u) << id;
                EXPECT_TRUE(entry.allowed_commands.empty()) << id;
                EXPECT_EQ(id, "deny-" + hyphenated(entry.denied_commands[0]));
                denied.insert(entry.denied_commands[0]);
            }
        }
        EXPECT_EQ(allowed, denied);
        // E.g. opener has 7 entries; leaving out allow-default-urls gives 6, twice its 3 commands.
        EXPECT_EQ(allowed.size() * 2, manifest.permissions.size() - (key == "opener" ? 1 : 0));
    }
}

TEST(PermissionCatalogue, entries_iterate_in_byte_order_of_their_identifiers)
{
    // Byte order puts every allow- identifier before every deny- one.
    EXPECT_EQ(identifiers(module("core:event")),
              (std::vector<std::string>{"allow-emit", "allow-emit-to", "allow-listen",
                                        "allow-unlisten", "deny-emit", "deny-emit-to",
                                        "deny-listen", "deny-unlisten"}));
    EXPECT_EQ(identifiers(module("opener")),
              (std::vector<std::string>{"allow-default-urls", "allow-open-path", "allow-open-url",
                                        "allow-reveal-item-in-dir", "deny-open-path",
                                        "deny-open-url", "deny-reveal-item-in-dir"}));

    struct Row {
        const char* module;
        const char* earlier;
        const char* later;
    };
    // The hyphen sorts before letters, and a prefix before what it begins.
    const Row rows[] = {
        {"core:path", "allow-resolve", "allow-resolve-directory"},
        {"core:webview", "allow-create-webview", "allow-create-webview-window"},
        {"core:tray", "allow-set-icon", "allow-set-icon-as-template"},
        {"core:tray", "allow-set-icon-as-template", "allow-set-icon-with-as-template"},
        {"core:tray", "allow-set-show-menu-on-left-click", "allow-set-temp-dir-path"},
        {"core:tray", "allow-set-temp-dir-path", "allow-set-title"},
        {"core:tray", "allow-set-title", "allow-set-tooltip"},
        {"global-shortcut", "allow-register", "allow-register-all"},
        {"core:window", "allow-set-max-size", "allow-set-maximizable"},
        {"core:window", "allow-set-min-size", "allow-set-minimizable"},
        {"core:window", "allow-set-size", "allow-set-size-constraints"},
        {"core:window", "allow-set-title", "allow-set-title-bar-style"},
        {"core:window", "allow-is-maximizable", "allow-is-maximized"},
        {"core:window", "allow-unminimize", "deny-activity-name"},
        {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
    };
    // Each pair must sit directly next to each other, the earlier immediately before the later.
    for (const auto& row : rows) {
        auto ids = identifiers(module(row.module));
        auto earlier = std::find(ids.begin(), ids.end(), row.earlier);
        auto later = std::find(ids.begin(), ids.end(), row.later);
        ASSERT_NE(earlier, ids.end()) << row.earlier;
        ASSERT_NE(later, ids.end()) << row.later;
        EXPECT_EQ(earlier + 1, later) << row.earlier << " then " << row.later;
    }

    // core:window holds 156 entries, 78 allow then 78 deny, so index 77 is the last allow- entry.
    auto window = identifiers(module("core:window"));
    EXPECT_EQ(window.front(), "allow-activity-name");
    EXPECT_EQ(window[77], "allow-unminimize");
    EXPECT_EQ(window.back(), "deny-unminimize");
}

TEST(PermissionCatalogue, default_sets_keep_their_own_order)
{
    struct Row {
        const char* module;
        std::vector<std::string> members;
    };
    // Members keep the order in which they were declared, not byte order. A member of "core" names
    // another module's set in "module:set" form, and global-shortcut's default set is empty.
    const Row rows[] = {
        {"autostart", {"allow-enable", "allow-disable", "allow-is-enabled"}},
        {"core",
         {"core:path:default", "core:event:default", "core:window:default",
          "core:webview:default", "core:app:default", "core:image:default",
          "core:resources:default", "core:menu:default", "core:tray:default"}},
        {"core:app",
         {"allow-version", "allow-name", "allow-shell-version", "allow-identifier",
          "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
          "allow-supports-multiple-windows"}},
        {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
        {"core:image",
         {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
        {"core:menu",
         {"allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove",
          "allow-remove-at", "allow-items", "allow-get", "allow-popup", "allow-create-default",
          "allow-set-as-app-menu", "allow-set-as-window-menu", "allow-text", "allow-set-text",
          "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
          "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp",
          "allow-is-checked", "allow-set-checked", "allow-set-icon"}},
        {"core:path",
         {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
          "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
        {"core:resources", {"allow-close"}},
        {"core:tray",
         {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon",
          "allow-set-menu", "allow-set-tooltip", "allow-set-title", "allow-set-visible",
          "allow-set-temp-dir-path", "allow-set-icon-as-template",
          "allow-set-icon-with-as-template", "allow-set-show-menu-on-left-click"}},
        {"core:webview",
         {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
          "allow-internal-toggle-devtools"}},
        {"core:window",
         {"allow-get-all-windows", "allow-scale-factor", "allow-inner-position",
          "allow-outer-position", "allow-inner-size", "allow-outer-size", "allow-is-fullscreen",
          "allow-is-minimized", "allow-is-maximized", "allow-is-focused", "allow-is-decorated",
          "allow-is-resizable", "allow-is-maximizable", "allow-is-minimizable",
          "allow-is-closable", "allow-is-visible", "allow-is-enabled", "allow-title",
          "allow-current-monitor", "allow-primary-monitor", "allow-monitor-from-point",
          "allow-available-monitors", "allow-cursor-position", "allow-theme",
          "allow-is-always-on-top", "allow-activity-name", "allow-scene-identifier",
          "allow-internal-toggle-maximize"}},
        {"global-shortcut", {}},
        {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
    };
    // Checking the count ensures that every catalogue module has a row here.
    std::set<std::string> covered;
    for (const auto& row : rows) {
        EXPECT_EQ(module(row.module).default_set.members, row.members) << row.module;
        covered.insert(row.module);
        // Every bare member names an entry of its own module.
        for (const auto& member : row.members)
            if (member.find(':') == std::string::npos) {
                EXPECT_TRUE(module(row.module).entry(member)) << row.module << " " << member;
            }
    }
    EXPECT_EQ(covered.size(), catalogue().modules.size());
}

TEST(PermissionCatalogue, commands_left_out_of_the_default_sets_keep_their_entries)
{
    // Expands the module's default set and lists, in entry order, each allowed command it does not
    // reach. Only allowed_commands is read, so deny entries add nothing.
    auto left_out = [](std::string_view key) {
        const PermissionManifest& manifest = module(key);
        auto expansion = expand_permission(catalogue(), std::string(key) + ":default");
        EXPECT_TRUE(expansion.ok());
        std::set<std::string> in_default;
        for (const auto& allowed : expansion.value().allowed)
            in_default.insert(allowed.command);
        std::vector<std::string> out;
        for (const auto& [id, entry] : manifest.permissions)
            for (const auto& command : entry.allowed_commands)
                if (!in_default.count(command))
                    out.push_back(command);
        return out;
    };
    EXPECT_EQ(left_out("core:app"),
              (std::vector<std::string>{"app_hide", "app_show", "default_window_icon",
                                        "fetch_data_store_identifiers", "remove_data_store",
                                        "set_app_theme", "set_dock_visibility"}));
    EXPECT_EQ(left_out("core:webview"),
              (std::vector<std::string>{
                  "clear_all_browsing_data", "create_webview", "create_webview_window", "print",
                  "reparent", "set_webview_auto_resize", "set_webview_background_color",
                  "set_webview_focus", "set_webview_position", "set_webview_size",
                  "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}));
    // core:window has 78 commands and 28 of them are in its default set, which leaves 50.
    EXPECT_EQ(left_out("core:window").size(), 50u);
    EXPECT_EQ(left_out("global-shortcut"),
              (std::vector<std::string>{"is_registered", "register", "register_all",
                                        "unregister", "unregister_all"}));
    EXPECT_EQ(left_out("opener"), (std::vector<std::string>{"open_path"}));
    // The default sets of these modules reach every one of their commands.
    for (const char* all_in : {"autostart", "core:event", "core:image", "core:menu", "core:path",
                               "core:resources", "core:tray"})
        EXPECT_TRUE(left_out(all_in).empty()) << all_in;
}

TEST(PermissionCatalogue, core_default_set_expands_to_92_commands_each_once)
{
    // core:default expands through its nine member sets to 8+4+5+22+8+1+12+4+28 = 92 commands; the
    // std::set copy proves that none repeats.
    auto expansion = expand_permission(catalogue(), "core:default");
    ASSERT_TRUE(expansion.ok()) << expansion.error().text;
    const auto& allowed = expansion.value().allowed;
    EXPECT_EQ(allowed.size(), 92u);
    EXPECT_EQ(std::set(allowed.begin(), allowed.end()).size(), 92u);
    EXPECT_TRUE(expansion.value().denied.empty());
    EXPECT_TRUE(expansion.value().scope_allow.empty());

    std::map<std::string, int> per_module;
    for (const auto& command : allowed)
        per_module[command.module]++;
    EXPECT_EQ(per_module, (std::map<std::string, int>{{"core:app", 8}, {"core:event", 4},
                                                      {"core:image", 5}, {"core:menu", 22},
                                                      {"core:path", 8}, {"core:resources", 1},
                                                      {"core:tray", 12}, {"core:webview", 4},
                                                      {"core:window", 28}}));
    // Expansion follows the members in order: path first, tray last.
    EXPECT_EQ(allowed.front(), (plovet::config::ModuleCommand{"core:path", "resolve_directory"}));
    EXPECT_EQ(allowed.back(),
              (plovet::config::ModuleCommand{"core:tray", "set_show_menu_on_left_click"}));
}

TEST(PermissionCatalogue, only_allow_default_urls_carries_scope_entries)
{
    // This entry names no command at all, only URL allow values for the opener scope.
    const auto* urls = module("opener").entry("allow-default-urls");
    ASSERT_TRUE(urls);
    EXPECT_TRUE(urls->allowed_commands.empty());
    EXPECT_TRUE(urls->denied_commands.empty());
    ASSERT_TRUE(urls->scope_allow);
    EXPECT_EQ(*urls->scope_allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                               {{"url", "tel:*"}},
                                                               {{"url", "http://*"}},
                                                               {{"url", "https://*"}}}));
    EXPECT_FALSE(urls->scope_deny);

    // Expanded on its own, it gives no commands, and its values appear under the "opener" module
    // key.
    auto on_its_own = expand_permission(catalogue(), "opener:allow-default-urls");
    ASSERT_TRUE(on_its_own.ok());
    EXPECT_TRUE(on_its_own.value().allowed.empty());
    EXPECT_EQ(on_its_own.value().scope_allow.at("opener"), *urls->scope_allow);

    // The opener default set expands its members in order; allow-default-urls comes last and adds
    // scope only, so exactly two commands result.
    auto opener_default = expand_permission(catalogue(), "opener:default");
    ASSERT_TRUE(opener_default.ok());
    EXPECT_EQ(opener_default.value().allowed,
              (std::vector<plovet::config::ModuleCommand>{{"opener", "open_url"},
                                                          {"opener", "reveal_item_in_dir"}}));
}

TEST(PermissionCatalogue, looks_up_hyphenated_identifiers_and_known_keys_only)
{
    // Entries are looked up by their hyphenated identifiers; the command name inside keeps its
    // underscore.
    const auto* shell_version = module("core:app").entry("allow-shell-version");
    ASSERT_TRUE(shell_version);
    EXPECT_EQ(shell_version->allowed_commands, std::vector<std::string>{"shell_version"});
    EXPECT_TRUE(shell_version->denied_commands.empty());
    const auto* deny_shell_version = module("core:app").entry("deny-shell-version");
    ASSERT_TRUE(deny_shell_version);
    EXPECT_EQ(deny_shell_version->denied_commands, std::vector<std::string>{"shell_version"});
    EXPECT_TRUE(deny_shell_version->allowed_commands.empty());

    struct Row {
        const char* module;
        const char* identifier;
    };
    // Underscores, wrong case, unknown names and set names are not entry identifiers; "core" has
    // no entries at all.
    const Row no_entry[] = {
        {"core:app", "allow-shell_version"},
        {"core:app", "shell_version"},
        {"core:window", "allow-set_always_on_top"},
        {"core:window", "allow-Title"},
        {"core:window", "allow-fly"},
        {"core:window", "default"},  // a group, not an entry
        {"core", "allow-version"},
        {"core", "allow-listen"},
        {"core", "default"},
    };
    for (const auto& row : no_entry)
        EXPECT_FALSE(module(row.module).entry(row.identifier)) << row.module << " " << row.identifier;

    EXPECT_TRUE(module("core:window").entry("allow-set-always-on-top"));
    EXPECT_TRUE(module("core").permissions.empty());
    EXPECT_TRUE(module("core").group("default"));
    EXPECT_FALSE(module("core").group("allow-version"));
    // Module keys match exactly, so case, a trailing colon or a shortened key all find nothing.
    for (const char* key : {"core:nothing", "Core:app", "window", "core:", "shortcut"})
        EXPECT_FALSE(catalogue().module(key)) << key;
}

TEST(PermissionCatalogue, expansion_refuses_unknown_references_and_sets_that_contain_themselves)
{
    struct Row {
        const char* reference;
        const char* error;
    };
    // The module is everything before the last colon. "core:nothing:default" fails on the module
    // `core:nothing`, "core:event:allow_listen" fails on the identifier, and "default" has no
    // module part at all.
    const Row rows[] = {
        {"default", "the permission reference `default` names no module"},
        {"core:nothing:default", "no permission module `core:nothing`"},
        {"core:event:allow_listen", "no permission `core:event:allow_listen`"},
        {"core:allow-listen", "no permission `core:allow-listen`"},
    };
    for (const auto& row : rows) {
        auto expansion = expand_permission(catalogue(), row.reference);
        ASSERT_FALSE(expansion.ok()) << row.reference;
        EXPECT_EQ(expansion.error().text, row.error);
    }

    // Two default sets naming each other are refused, and the error names the set where expansion
    // started.
    PermissionCatalogue looping;
    looping.modules["a"].default_set = {"default", {"b:default"}};
    looping.modules["b"].default_set = {"default", {"a:default"}};
    auto loop = expand_permission(looping, "a:default");
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error().text, "the permission set `a:default` contains itself");

    // Naming the same set twice is no loop.
    PermissionCatalogue twice;
    // Naming a set twice is expanded twice without removing repeats, so "x" appears two times.
    twice.modules["a"].default_set = {"default", {"b:default", "b:default"}};
    twice.modules["b"].default_set = {"default", {"allow-x"}};
    twice.modules["b"].permissions["allow-x"] = {.identifier = "allow-x", .allowed_commands = {"x"}};
    auto doubled = expand_permission(twice, "a:default");
    ASSERT_TRUE(doubled.ok()) << doubled.error().text;
    EXPECT_EQ(doubled.value().allowed.size(), 2u);

    // An empty default set expands without error to nothing.
    auto empty = expand_permission(catalogue(), "global-shortcut:default");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().allowed.empty());
}

}  // namespace
