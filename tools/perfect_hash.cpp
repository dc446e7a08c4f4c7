/*
 * Finds a hash-and-displace minimal perfect hash over the asset paths. Keys are hashed with a
 * seeded key and grouped into about n/2 buckets. Each bucket, largest first, gets the smallest
 * displacement that sends all its members to free slots among n. The hashing helpers come from the
 * shell's asset store, so these tables match its lookups. If a seed fails, the next one in a fixed
 * sequence is tried.
 */
#include "tools/perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "shell/config/asset_store.h"

namespace plovet::tools {
namespace {

using shell::detail::bucket_of;
using shell::detail::displaced_slot;
using shell::detail::path_hash;

constexpr std::size_t kNoOwner = static_cast<std::size_t>(-1);
constexpr std::uint64_t kKeySeed = 0x506c6f766574ULL;
constexpr std::uint64_t kKeyAttempts = 256;
constexpr std::uint32_t kMaxDisplacement = 1U << 22;

std::optional<PerfectHash> try_key(std::uint64_t key, std::span<const std::string> keys)
{
    const std::size_t n = keys.size();
    // About two keys a bucket keeps the displacement table small and the search short.
    const std::size_t bucket_count = (n + 1) / 2;

    std::vector<std::uint64_t> hashes(n);
    // (n + 1) / 2 rounds up, so 5 paths give 3 buckets and 1 path gives 1. bucket_count is never
    // zero here, because empty input returns before try_key.
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) {
        hashes[i] = path_hash(key, keys[i]);
        buckets[bucket_of(hashes[i], bucket_count)].push_back(i);
    }
    // Keys with one full hash land in one slot whatever the displacement.
    std::vector<std::uint64_t> sorted_hashes = hashes;
    std::sort(sorted_hashes.begin(), sorted_hashes.end());
    if (std::adjacent_find(sorted_hashes.begin(), sorted_hashes.end()) != sorted_hashes.end()) {
        return std::nullopt;
    }

    // Crowded buckets first, while the table still has room for them.
    std::vector<std::size_t> order(bucket_count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    PerfectHash result {
        key, std::vector<std::uint32_t>(bucket_count, 0), std::vector<std::size_t>(n, kNoOwner)};
    std::vector<std::size_t> slots;
    for (std::size_t b : order) {
        const auto& members = buckets[b];
        // Buckets are sorted by size, so once one is empty all the rest are empty too.
        if (members.empty()) break;
        bool placed = false;
        // Tries d = 0, 1, 2 and so on, and keeps the first value that works. The slots list also
        // rejects two members of this bucket landing on each other.
        for (std::uint32_t d = 0; d < kMaxDisplacement && !placed; ++d) {
            slots.clear();
            placed = true;
            for (std::size_t i : members) {
                const std::size_t slot = displaced_slot(hashes[i], d, n);
                if (result.slot_to_index[slot] != kNoOwner ||
                    std::find(slots.begin(), slots.end(), slot) != slots.end()) {
                    placed = false;
                    break;
                }
                slots.push_back(slot);
            }
            // Slots are claimed only once every member fits, so a failed d leaves the table
            // untouched.
            if (placed) {
                result.displacements[b] = d;
                for (std::size_t k = 0; k < members.size(); ++k)
                    result.slot_to_index[slots[k]] = members[k];
            }
        }
        // If no displacement below kMaxDisplacement fits a bucket, the whole key fails and the
        // caller moves on to the next one.
        if (!placed) return std::nullopt;
    }
    return result;
}

}  // namespace

PerfectHash build_perfect_hash(std::span<const std::string> keys)
{
    // No paths gives key 0 and empty vectors.
    if (keys.empty()) return {};

    std::vector<std::string> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    // Duplicates are checked on a sorted copy first. Equal paths hash equally, so try_key would
    // reject every key and the failure would show only as "no perfect hash found".
    if (auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end()) {
        throw std::runtime_error("duplicate path " + *dup);
    }

    for (std::uint64_t attempt = 0; attempt < kKeyAttempts; ++attempt) {
        const std::uint64_t key = shell::detail::mix64(kKeySeed + attempt);
        if (auto found = try_key(key, keys)) return std::move(*found);
    }
    throw std::runtime_error("no perfect hash found for " + std::to_string(keys.size()) + " paths");
}

}  // namespace plovet::tools
