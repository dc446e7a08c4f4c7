// The asset store and its lookup with foreign bytes: a table entry holding an arbitrary
// Brotli stream under an arbitrary path beside an index page, and arbitrary request paths,
// both against that table and against the page compiled into the program.
//
// Input: the request path, the stored path (each a libFuzzer random-length string), then
// the stream.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <brotli/decode.h>
#include <fuzzer/FuzzedDataProvider.h>

#include "config/asset_tables.h"
#include "fuzz/check.h"
#include "shell/asset_lookup.h"

namespace {

using shell::AssetEntry;
using shell::AssetStore;
using shell::AssetTables;

// "<html></html>" compressed by brotli -q 11.
constexpr std::array<std::uint8_t, 17> index_stream = {0x0f, 0x06, 0x80, 0x3c, 0x68, 0x74, 0x6d, 0x6c, 0x3e,
                                                       0x3c, 0x2f, 0x68, 0x74, 0x6d, 0x6c, 0x3e, 0x03};

// A one-bucket perfect hash over the entries, found the way the generator finds one.
bool place(AssetTables& tables, std::vector<AssetEntry>& entries, std::array<std::uint32_t, 1>& displacement)
{
    namespace detail = shell::detail;
    for (std::uint32_t d = 0; d < 1024; ++d) {
        std::vector<AssetEntry> slots(entries.size());
        std::vector<bool> taken(entries.size());
        bool clash = false;
        for (const auto& entry : entries) {
            std::size_t slot = detail::displaced_slot(detail::path_hash(0, entry.path), d, entries.size());
            clash = clash || taken[slot];
            taken[slot] = true;
            slots[slot] = entry;
        }
        if (clash)
            continue;
        entries = std::move(slots);
        displacement[0] = d;
        tables.displacements = displacement;
        tables.entries = entries;
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string request = input.ConsumeRandomLengthString(256);
    const std::string stored = "/" + input.ConsumeRandomLengthString(64);
    const std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();

    // Every request path gets a page from the compiled store: at worst its index page.
    static const AssetStore compiled = plovet::config::compiled_assets();
    auto page = shell::asset_lookup(compiled, request);
    fuzz_check(page.has_value() && !page->body.empty(), "a request the compiled page did not answer");
    fuzz_check(page->mime_type == shell::mime_type_for(page->path), "a response of another path's type");

    std::vector<AssetEntry> entries = {{"/index.html", index_stream}};
    if (stored != "/index.html")
        entries.push_back({stored, stream});
    AssetTables tables;
    std::array<std::uint32_t, 1> displacement{};
    if (!place(tables, entries, displacement))
        return 0;
    const AssetStore store(tables);

    auto decoded = store.get_asset(stored);
    if (decoded && stored != "/index.html") {
        // The store's growing buffer gives what a one-shot decode into the exact size gives.
        std::vector<std::uint8_t> exact(decoded->size() + 1);
        std::size_t exact_size = exact.size();
        fuzz_check(BrotliDecoderDecompress(stream.size(), stream.data(), &exact_size, exact.data()) ==
                           BROTLI_DECODER_RESULT_SUCCESS &&
                       exact_size == decoded->size() && std::equal(decoded->begin(), decoded->end(), exact.begin()),
                   "the store decoded a stream otherwise than Brotli does");
    }

    auto response = shell::asset_lookup(store, request);
    fuzz_check(response.has_value(), "a request that even the index page did not answer");
    fuzz_check(response->path == "/index.html" || response->path == stored, "a response from a path never stored");
    fuzz_check(response->mime_type == shell::mime_type_for(response->path), "a response of another path's type");
    return 0;
}
