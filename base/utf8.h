#pragma once

#include <string>
#include <string_view>

namespace base {

bool is_valid_utf8(std::string_view bytes);

// Decodes UTF-8, writing U+FFFD for each maximal ill-formed subsequence (the Unicode
// recommendation, which is also what Rust's from_utf8_lossy and the WHATWG decoder do).
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace base
