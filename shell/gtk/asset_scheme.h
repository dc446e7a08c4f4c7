#pragma once

#include <webkit2/webkit2.h>

#include "shell/config/asset_store.h"

namespace shell::gtk {

inline constexpr const char* page_scheme = "plovet";
inline constexpr const char* page_origin = "plovet://localhost/";

// Serves the asset store under the program's own scheme, registered secure and CORS-enabled
// so that pages are a secure context. Decoding runs on worker threads.
void register_asset_scheme(WebKitWebContext* context, const AssetStore& assets);

}  // namespace shell::gtk
