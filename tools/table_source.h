// Writes built tables out as the C++ source of plovet::config::compiled_assets().
#pragma once

#include <string>

#include "tools/asset_builder.h"

namespace plovet::tools {

std::string emit_tables_source(const BuiltTables& built);

}  // namespace plovet::tools
