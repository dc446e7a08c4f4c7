// Build-time encoding of page files: Brotli streams and CSP script hashes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plovet::tools {

// The store decodes with a window of at most 4 MiB, so streams are written for that.
inline constexpr int kBrotliWindowBits = 22;
inline constexpr int kBrotliQuality = 11;

// One complete Brotli stream. Throws std::runtime_error if the encoder fails.
std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> input);

// "'sha256-<standard base64 of SHA-256>'", as a CSP script-src source.
std::string csp_sha256(std::span<const std::uint8_t> content);

}  // namespace plovet::tools
