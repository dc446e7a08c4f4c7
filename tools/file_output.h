#pragma once

#include <filesystem>
#include <string_view>

namespace plovet::tools {

// Replaces the file through a rename, so a reader never sees half of it, and
// leaves it untouched when it already holds content, so nothing rebuilds.
// Returns whether it wrote. Throws std::runtime_error on failure.
bool write_if_changed(const std::filesystem::path& file, std::string_view content);

}  // namespace plovet::tools
