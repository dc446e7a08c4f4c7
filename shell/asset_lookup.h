// Maps the web view's page requests onto the embedded asset store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/asset_store.h"

namespace shell {

struct AssetResponse {
    std::string path;  // the stored path that answered
    std::vector<std::uint8_t> body;
    std::string mime_type;
};

// request_path is the request's path, with or without its one leading "/";
// a query or fragment is ignored and "" means "index.html". Tries "/" + path,
// then path + ".html", then path + "/index.html", and last "/index.html" so
// that the page's own routes load the page; the first that decodes wins.
std::optional<AssetResponse> asset_lookup(
    const AssetStore& store, std::string_view request_path);

// By extension only; unknown ones are application/octet-stream.
std::string_view mime_type_for(std::string_view path);

}  // namespace shell
