#include "shell/config/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace shell {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// A fresh decoder and buffer per call is what lets threads share the store.
std::optional<std::vector<std::uint8_t>> decode_brotli(std::span<const std::uint8_t> stream)
{
    DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    // Text compresses about fourfold; start there and double when short.
    std::vector<std::uint8_t> out(std::max<std::size_t>(stream.size() * 4, 1024));
    std::size_t written = 0;
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    for (;;) {
        std::size_t available_out = out.size() - written;
        std::uint8_t* next_out = out.data() + written;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        written = out.size() - available_out;
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes after the end of the stream mean the table is not what the generator wrote.
            if (available_in != 0) return std::nullopt;
            out.resize(written);
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            out.resize(out.size() * 2);
            break;
        default:
            // All input was given at once, so wanting more means a truncated stream.
            return std::nullopt;
        }
    }
}

template <typename Entry>
const Entry* find_in(std::uint64_t key, std::span<const std::uint32_t> displacements,
    std::span<const Entry> entries, std::string_view path)
{
    const auto slot = detail::perfect_slot(key, displacements, entries.size(), path);
    if (!slot) return nullptr;
    // The slot only says where the path would be; any other path lands somewhere too.
    const Entry& entry = entries[*slot];
    return entry.path == path ? &entry : nullptr;
}

}  // namespace

AssetStore::AssetStore(const AssetTables& tables)
    : m_tables(tables)
{
}

const AssetEntry* AssetStore::find(std::string_view path) const
{
    return find_in(m_tables.key, m_tables.displacements, m_tables.entries, path);
}

std::optional<std::vector<std::uint8_t>> AssetStore::get_asset(std::string_view path) const
{
    const AssetEntry* entry = find(path);
    if (!entry) return std::nullopt;
    return decode_brotli(entry->data);
}

std::vector<AssetEntry> AssetStore::list_assets() const
{
    return {m_tables.entries.begin(), m_tables.entries.end()};
}

std::vector<CspHash> AssetStore::hashes_for_page(std::string_view path) const
{
    std::vector<CspHash> hashes(m_tables.script_hashes.begin(), m_tables.script_hashes.end());
    if (const PageHashes* page =
            find_in(m_tables.page_key, m_tables.page_displacements, m_tables.page_hashes, path)) {
        hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
    }
    return hashes;
}

}  // namespace shell
