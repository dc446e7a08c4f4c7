// Builds the minimal perfect hash that AssetStore looks paths up with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plovet::tools {

struct PerfectHash {
    std::uint64_t key = 0;
    std::vector<std::uint32_t> displacements;  // empty when there are no keys
    std::vector<std::size_t> slot_to_index;  // slot -> index into the keys given
};

// Deterministic: the same keys always give the same tables. Throws
// std::runtime_error on duplicate keys.
PerfectHash build_perfect_hash(std::span<const std::string> keys);

}  // namespace plovet::tools
