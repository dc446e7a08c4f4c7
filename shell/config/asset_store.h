// The web page's files, carried inside the executable as Brotli streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace shell {

struct AssetEntry {
    std::string_view path;  // "/" + path relative to the page folder
    std::span<const std::uint8_t> data;  // one complete Brotli stream
};

enum class CspHashKind { Script, Style };

struct CspHash {
    CspHashKind kind;
    std::string_view text;  // e.g. 'sha256-<base64>' with the quotes, ready for a CSP header
};

struct PageHashes {
    std::string_view path;
    std::span<const CspHash> hashes;
};

// Read-only tables written by plovet-asset-gen. Both maps are minimal perfect
// hashes (see perfect_slot); an empty map has no displacements.
struct AssetTables {
    std::uint64_t key = 0;
    std::span<const std::uint32_t> displacements;
    std::span<const AssetEntry> entries;  // in slot order
    std::span<const CspHash> script_hashes;
    std::uint64_t page_key = 0;
    std::span<const std::uint32_t> page_displacements;
    std::span<const PageHashes> page_hashes;  // in slot order
};

namespace detail {

// splitmix64's finalizer: a bijection, so distinct inputs stay distinct.
constexpr std::uint64_t mix64(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// Keyed FNV-1a, finalized so that every bit depends on the whole path.
constexpr std::uint64_t path_hash(std::uint64_t key, std::string_view path)
{
    std::uint64_t h = 0xcbf29ce484222325ULL ^ key;
    for (char c : path) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return mix64(h);
}

// Hash and displace: the high half of h picks a bucket, and that bucket's
// displacement d reseeds the hash, slot = mix64(h ^ d) % slot_count. The
// generator searched one d per bucket so that no two paths share a slot.
// The generator uses these same functions, so the two cannot disagree.
constexpr std::size_t bucket_of(std::uint64_t h, std::size_t bucket_count)
{
    return static_cast<std::size_t>((h >> 32) % bucket_count);
}

constexpr std::size_t displaced_slot(std::uint64_t h, std::uint32_t d, std::size_t slot_count)
{
    return static_cast<std::size_t>(mix64(h ^ d) % slot_count);
}

constexpr std::optional<std::size_t> perfect_slot(std::uint64_t key,
    std::span<const std::uint32_t> displacements, std::size_t slot_count, std::string_view path)
{
    if (slot_count == 0 || displacements.empty()) return std::nullopt;
    const std::uint64_t h = path_hash(key, path);
    return displaced_slot(h, displacements[bucket_of(h, displacements.size())], slot_count);
}

}  // namespace detail

// Lookups are exact and case-sensitive. The store holds views only: the tables
// it is given must outlive it. Safe to share between threads without locks.
class AssetStore {
public:
    explicit AssetStore(const AssetTables& tables);

    // Decodes anew into a buffer owned by the caller; nothing for an unknown
    // path or a stream that does not decode completely.
    std::optional<std::vector<std::uint8_t>> get_asset(std::string_view path) const;

    std::vector<AssetEntry> list_assets() const;

    // The script hashes every page needs, then those of the page itself.
    std::vector<CspHash> hashes_for_page(std::string_view path) const;

private:
    const AssetEntry* find(std::string_view path) const;

    AssetTables m_tables;
};

}  // namespace shell
