#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/config/asset_store.h"
#include "shell/config/permission_catalogue.h"
#include "shell/config/permission_set.h"
#include "shell/config/version.h"

namespace shell {

struct AppIdentity {
    std::string product_name;
    // These two are carried for the program's description; nothing reads them yet.
    std::string version_text;
    Version version;
    std::string identifier;
};

// One window the shell creates when the event loop is ready. Sizes are logical points.
// Options the window table does not set keep these defaults.
struct WindowSpec {
    std::string label;
    std::string title;
    std::string url = "index.html";
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<double> x;
    std::optional<double> y;
    bool visible = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool focus = true;
    bool center = false;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
};

// No content-security policy, no extra headers: pages talk to the shell directly.
struct SecuritySettings {
    std::optional<std::string> content_security_policy;
};

// Read only by packaging, never by the running program.
struct PackagingSettings {
    std::array<std::uint32_t, 2> disk_image_window{660, 400};
    std::array<std::uint32_t, 2> disk_image_app_position{180, 170};
    std::array<std::uint32_t, 2> disk_image_applications_link{480, 170};
    std::string minimum_system_version = "10.13";
    std::string minimum_mobile_system_version = "14.0";
    std::uint32_t package_release = 1;
    std::uint32_t minimum_mobile_sdk = 24;
    std::string page_build_folder = "../pages/dist";
};

struct AppConfig {
    AppIdentity identity;
    std::vector<WindowSpec> windows;
    // Carried for the program's description; nothing reads it yet.
    std::vector<std::string> bundle_icons;
    // Carried for the program's description; nothing reads it yet.
    std::span<const std::uint8_t> default_window_icon;  // 32 x 32, 8-bit RGBA, row by row
    // Carried for the program's description; nothing reads it yet.
    SecuritySettings security;
    PermissionSet permissions;
    // Carried for the program's description; nothing reads it yet.
    PermissionCatalogue catalogue;
    AssetStore assets;
    // Carried for the program's description; nothing reads it yet.
    PackagingSettings packaging;
};

}  // namespace shell
