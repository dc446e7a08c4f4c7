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
    const plovet::config::AssetStore& store, std::string_view request_path)
{
    std::string path(strip_query_and_fragment(request_path));
    // "dir/" names the same folder as "dir"; a leading "/" left on by the caller is not part of the
    // name.
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = "index.html";

    const std::array<std::string, 4> candidates {
        "/" + path,
        "/" + path + ".html",
        "/" + path + "/index.html",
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
