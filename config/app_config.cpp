/*
 * Builds the configuration the program hands to the shell: its identity, its windows, icons,
 * permissions and compiled assets. The permission set and catalogue come from their own builders,
 * and the asset store is moved in whole.
 */
#include "config/app_config.h"

#include "config/permission_catalogue.h"
#include "config/permission_set.h"
#include "config/version.h"
#include "icons/default_window_icon.h"
#include "base/fatal.h"

namespace plovet::config {

namespace {

// Fills a WindowSpec from positional values; width and height come before the minimum width and
// height.
shell::WindowSpec window(const char* label, const char* title, double width, double height,
                  double min_width, double min_height, bool visible)
{
    shell::WindowSpec options;
    options.label = label;
    options.title = title;
    options.width = width;
    options.height = height;
    options.min_width = min_width;
    options.min_height = min_height;
    options.visible = visible;
    return options;
}

shell::AppIdentity identity()
{
    // The same text is both checked and handed on, so the shell receives the exact string
    // alongside its parsed form.
    constexpr const char* version_text = "0.1.0";
    auto version = parse_version(version_text);
    // A version that does not parse stops the process before any configuration reaches the shell.
    if (!version)
        base::fatal("the compiled-in version is not a semantic version");
    return {"Plovet", version_text, *version, "com.ravek.plovet"};
}

}  // namespace

std::vector<shell::WindowSpec> window_table()
{
    // Only "main" starts visible; the three tool windows are created hidden.
    return {
        window("main", "Plovet", 760, 750, 620, 600, true),
        window("json-formatter", "JSON Formatter", 800, 760, 650, 600, false),
        window("color-picker", "Color Picker", 560, 680, 480, 580, false),
        window("kill-port", "Kill Port", 720, 620, 580, 450, false),
    };
}

shell::AppConfig build_app_config(shell::AssetStore assets)
{
    // security and packaging keep their default values.
    return shell::AppConfig{
        .identity = identity(),
        .windows = window_table(),
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"},
        .default_window_icon = icons::default_window_icon(),
        .security = {},
        .permissions = build_permission_set(),
        .catalogue = build_permission_catalogue(),
        .assets = std::move(assets),
        .packaging = {},
    };
}

}  // namespace plovet::config
