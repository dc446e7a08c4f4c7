// The page's files as plovet-asset-gen compiled them into the program.
#pragma once

#include "shell/config/asset_store.h"

namespace plovet::config {

// The store over the tables generated from the page build (build/generated/asset_tables.cpp).
shell::AssetStore compiled_assets();

}  // namespace plovet::config
