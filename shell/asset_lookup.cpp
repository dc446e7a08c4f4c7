#include "shell/asset_lookup.h"

#include <array>
#include <utility>

namespace shell {
namespace {

std::string_view strip_query_and_fragment(std::string_view path)
{
    return path.substr(0, path.find_first_of("?#"));
}

}  // namespace

std::string_view mime_type_for(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTypes {{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json"},
    }};
    for (const auto& [extension, type] : kTypes) {
        if (path.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

std::optional<AssetResponse> asset_lookup(
    const AssetStore& store, std::string_view request_path)
{
    std::string_view path = strip_query_and_fragment(request_path);
    // The web view gives the path with its leading "/"; nothing else is trimmed, so a request
    // that names no stored file exactly ("assets/x.js/", "dir/") falls through to the page.
    if (path.starts_with('/')) path.remove_prefix(1);
    const std::string name = path.empty() ? std::string("index.html") : std::string(path);

    const std::array<std::string, 4> candidates {
        "/" + name,
        "/" + name + ".html",
        "/" + name + "/index.html",
        "/index.html",
    };
    for (const auto& candidate : candidates) {
        if (auto body = store.get_asset(candidate)) {
            return AssetResponse {
                candidate, std::move(*body), std::string(mime_type_for(candidate))};
        }
    }
    return std::nullopt;
}

}  // namespace shell
