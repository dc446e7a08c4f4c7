
/*
 * Tests the asset store, which holds each page file as a Brotli stream placed by a perfect hash,
 * together with the CSP hashes served per page. The first group checks the compiled store against
 * the built page folder on disk. Later groups build tables by hand to test damaged streams, empty
 * tables, per-page hashes and the perfect hash itself. The last group covers the builder: the rule
 * of one script bundle, sorted folder reading, deterministic source output, and writing a file
 * only when its content changes.
 */
#include <brotli/decode.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/asset_tables.h"
#include "tools/asset_builder.h"
#include "tools/file_output.h"
#include "tools/perfect_hash.h"
#include "tools/table_source.h"

namespace {

using shell::AssetStore;
using shell::AssetTables;
using shell::CspHash;
using shell::CspHashKind;
using plovet::tools::InMemoryTables;
using plovet::tools::SourceFile;

// Copies the characters of the text as raw bytes.
std::vector<std::uint8_t> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Turns path-to-text pairs into builder input. A std::map iterates in sorted path order, so the
// input order is stable.
std::vector<SourceFile> files(const std::map<std::string, std::string>& contents)
{
    std::vector<SourceFile> out;
    for (const auto& [path, text] : contents) out.push_back({path, bytes(text)});
    return out;
}

// The smallest set the builder accepts: one page and exactly one ".js" under "/assets/".
const std::map<std::string, std::string> kSmallPage = {
    {"/index.html", "<!doctype html><script src=/assets/index-a1.js></script>"},
    {"/assets/index-a1.js", "console.log('plovet');"},
    {"/assets/index-a1.css", "body{margin:0}"},
};

// Independent of the generator's own GChecksum path: hex digest back to bytes, then Base64.
std::string expected_csp_hash(const std::vector<std::uint8_t>& content)
{
    // g_compute_checksum_for_data returns a hex string that must be released with g_free, which
    // the unique_ptr deleter does.
    std::unique_ptr<gchar, decltype(&g_free)> hex(
        g_compute_checksum_for_data(G_CHECKSUM_SHA256, content.data(), content.size()), &g_free);
    std::vector<guchar> digest;
    // Turns the 64-character hex digest into 32 bytes by reading two characters at a time as one
    // base-16 byte.
    for (std::size_t i = 0; hex.get()[i] != '\0'; i += 2) {
        digest.push_back(
            static_cast<guchar>(std::stoi(std::string(hex.get() + i, 2), nullptr, 16)));
    }
    // Wraps the Base64 text in the CSP source form "'sha256-…'".
    std::unique_ptr<gchar, decltype(&g_free)> base64(
        g_base64_encode(digest.data(), digest.size()), &g_free);
    return "'sha256-" + std::string(base64.get()) + "'";
}

std::string script_path_of(const AssetStore& store)
{
    for (const auto& entry : store.list_assets()) {
        if (entry.path.starts_with("/assets/") && entry.path.ends_with(".js"))
            return std::string(entry.path);
    }
    return {};
}

// The compiled store: the real page build when there is one, else the test page.

TEST(CompiledAssetStore, finds_only_the_exact_path)
{
    // PLOVET_PAGE_DIST is the folder the compiled store was built from, so the decoded
    // "/index.html" must equal that file byte for byte.
    const AssetStore store = plovet::config::compiled_assets();
    const auto index = store.get_asset("/index.html");
    ASSERT_TRUE(index.has_value());
    std::ifstream file(std::filesystem::path(PLOVET_PAGE_DIST) / "index.html", std::ios::binary);
    const std::string on_disk(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(index->begin(), index->end()), on_disk);

    // Lookup here is exact: a missing slash, a different case, a trailing or doubled slash, or
    // another extension all miss.
    for (const char* near_miss : {"index.html", "/INDEX.HTML", "/Index.html", "/index.htm",
             "/index.html/", "//index.html"}) {
        EXPECT_FALSE(store.get_asset(near_miss).has_value()) << near_miss;
    }
    // The explicit length of 12 keeps the embedded NUL in the view, so a key matching only up to
    // the NUL must not count as a match.
    EXPECT_FALSE(store.get_asset(std::string_view("/index.html\0", 12)).has_value());
    EXPECT_FALSE(store.get_asset("").has_value());
}

// Checks that the listing has one entry per file in the folder and that each stream decodes to
// that file's bytes.
TEST(CompiledAssetStore, lists_every_file_as_a_stream_that_decodes_to_it)
{
    const AssetStore store = plovet::config::compiled_assets();
    std::map<std::string, std::vector<std::uint8_t>> expected;
    for (auto& file : plovet::tools::read_page_folder(PLOVET_PAGE_DIST))
        expected[file.path] = file.contents;

    const auto entries = store.list_assets();
    ASSERT_EQ(entries.size(), expected.size());
    for (const auto& entry : entries) {
        const auto it = expected.find(std::string(entry.path));
        ASSERT_NE(it, expected.end()) << entry.path;
        // Decode with Brotli's one-shot call, not the store's loop, to check the stored bytes
        // themselves.
        std::vector<std::uint8_t> decoded(it->second.size() + 1);
        // The buffer is one byte larger than expected, so an output one byte too long shows up as
        // a size mismatch in the comparison.
        std::size_t decoded_size = decoded.size();
        ASSERT_EQ(BrotliDecoderDecompress(
                      entry.data.size(), entry.data.data(), &decoded_size, decoded.data()),
            BROTLI_DECODER_RESULT_SUCCESS)
            << entry.path;
        decoded.resize(decoded_size);
        EXPECT_TRUE(decoded == it->second) << entry.path;
    }
}

// The hash text is 53 characters: 8 for "'sha256-", 44 for the Base64 of 32 bytes, and 1 for the
// closing quote.
TEST(CompiledAssetStore, the_script_hash_is_the_sha256_of_the_decoded_bundle)
{
    const AssetStore store = plovet::config::compiled_assets();
    const std::string script = script_path_of(store);
    ASSERT_FALSE(script.empty());
    const auto bundle = store.get_asset(script);
    ASSERT_TRUE(bundle.has_value());

    const auto hashes = store.hashes_for_page("/index.html");
    ASSERT_EQ(hashes.size(), 1U);
    EXPECT_EQ(hashes[0].kind, CspHashKind::Script);
    EXPECT_EQ(hashes[0].text.size(), 53U);
    EXPECT_EQ(hashes[0].text, expected_csp_hash(*bundle));
    // The bundle runs on every page, so its hash is not tied to index.html.
    EXPECT_EQ(store.hashes_for_page("/elsewhere.html").size(), 1U);
}

// Eight threads each decode the bundle 25 times. Each thread counts mismatches only in its own
// slot, so the counters need no lock.
TEST(CompiledAssetStore, threads_decoding_at_once_get_identical_buffers)
{
    const AssetStore store = plovet::config::compiled_assets();
    const std::string script = script_path_of(store);
    const auto reference = store.get_asset(script);
    ASSERT_TRUE(reference.has_value());

    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    // The lambda captures t by value, so each thread keeps its own index after the loop moves on.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                if (store.get_asset(script) != reference) ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

// Hand-made tables.

TEST(AssetStore, a_damaged_stream_gives_nothing)
{
    // build_tables returns paths and streams as parallel vectors, so the position of "/index.html"
    // in paths is also its index into streams.
    const auto built = plovet::tools::build_tables(files(kSmallPage));
    const auto slot =
        std::find(built.paths.begin(), built.paths.end(), "/index.html") - built.paths.begin();
    const std::vector<std::uint8_t>& good = built.streams[slot];
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
    };
    // Each case replaces only the "/index.html" stream, from nothing at all up to a good stream
    // with extra bytes at the end.
    std::vector<Case> cases = {
        {"empty", {}},
        {"truncated by one byte", {good.begin(), good.end() - 1}},
        {"only the header", {good.begin(), good.begin() + 2}},
        {"bytes after the end", good},
        {"not brotli", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
    };
    // The trailing byte is added after the initializer has copied the good stream, so case 3 is
    // the full stream plus one byte.
    cases[3].stream.push_back(0x00);

    for (const auto& c : cases) {
        // Each case damages its own copy of the built tables, so the cases do not affect one
        // another.
        auto damaged = built;
        damaged.streams[slot] = c.stream;
        const InMemoryTables tables(std::move(damaged));
        const AssetStore store(tables.tables());
        EXPECT_FALSE(store.get_asset("/index.html").has_value()) << c.name;
        // The CSS stream is untouched, so damage to one entry must not stop other entries from
        // decoding.
        EXPECT_TRUE(store.get_asset("/assets/index-a1.css").has_value()) << c.name;
    }
}

// A default AssetTables has no entries. Lookups, listing and hash queries must all come back empty
// rather than fail.
TEST(AssetStore, empty_tables_hold_nothing)
{
    const AssetStore store {AssetTables {}};
    EXPECT_FALSE(store.get_asset("/index.html").has_value());
    EXPECT_FALSE(store.get_asset("").has_value());
    EXPECT_TRUE(store.list_assets().empty());
    EXPECT_TRUE(store.hashes_for_page("/index.html").empty());
}

// Builds a perfect hash over two page paths and attaches one style hash to each. A page's list is
// the script hash followed by its own hashes.
TEST(AssetStore, the_page_hashes_follow_the_script_hashes)
{
    const InMemoryTables assets(plovet::tools::build_tables(files(kSmallPage)));
    const std::vector<std::string> pages = {"/index.html", "/settings.html"};
    const auto map = plovet::tools::build_perfect_hash(pages);

    const CspHash index_style {CspHashKind::Style, "'sha256-index-style'"};
    const CspHash settings_style {CspHashKind::Style, "'sha256-settings-style'"};
    const std::map<std::string, const CspHash*> by_page = {
        {"/index.html", &index_style}, {"/settings.html", &settings_style}};
    std::vector<shell::PageHashes> page_hashes;
    // page_hashes must be in slot order, so slot_to_index maps each slot back to its page before
    // the entry is added.
    for (std::size_t index : map.slot_to_index) {
        page_hashes.push_back({pages[index], {by_page.at(pages[index]), 1}});
    }

    // The page fields are set on a copy of the asset tables. The hashes point at locals that
    // outlive the store in this test.
    AssetTables tables = assets.tables();
    tables.page_key = map.key;
    tables.page_displacements = map.displacements;
    tables.page_hashes = page_hashes;
    const AssetStore store(tables);

    const auto settings = store.hashes_for_page("/settings.html");
    ASSERT_EQ(settings.size(), 2U);
    EXPECT_EQ(settings[0].kind, CspHashKind::Script);
    EXPECT_EQ(settings[1].text, settings_style.text);
    // The page key is case-sensitive, so "/Settings.html" matches no page and gets only the shared
    // script hash.
    EXPECT_EQ(store.hashes_for_page("/Settings.html").size(), 1U);
}

// Perfect hashing.

TEST(PerfectHash, every_key_gets_its_own_slot)
{
    // The sizes run from a single key up to 1000. Each key must map to the slot whose
    // slot_to_index is that key's own index.
    for (std::size_t count : {1U, 2U, 3U, 7U, 50U, 1000U}) {
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < count; ++i)
            keys.push_back("/assets/chunk-" + std::to_string(i) + ".js");
        const auto map = plovet::tools::build_perfect_hash(keys);
        ASSERT_EQ(map.slot_to_index.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto slot =
                shell::detail::perfect_slot(map.key, map.displacements, count, keys[i]);
            ASSERT_TRUE(slot.has_value());
            EXPECT_EQ(map.slot_to_index[*slot], i) << "size " << count << ", " << keys[i];
        }
        // A second build from the same keys must give the same key and displacements, so the
        // generated source does not change between runs.
        const auto again = plovet::tools::build_perfect_hash(keys);
        EXPECT_EQ(again.key, map.key);
        EXPECT_EQ(again.displacements, map.displacements);
    }
}

// Two equal paths cannot have separate slots, so the build throws instead of producing a map.
TEST(PerfectHash, rejects_duplicate_paths)
{
    const std::vector<std::string> keys = {"/a", "/b", "/a"};
    EXPECT_THROW(plovet::tools::build_perfect_hash(keys), std::runtime_error);
}

// The loop stops once the map holds 50 paths. With the bundle already in it, that adds pages 0 to
// 48.
TEST(AssetStore, finds_each_of_fifty_paths_and_no_near_miss)
{
    std::map<std::string, std::string> contents = {{"/assets/index-a1.js", "bundle"}};
    // The pages give 49 more keys, so the store is tested well beyond the three-file page.
    for (int i = 0; contents.size() < 50; ++i) {
        contents["/docs/page-" + std::to_string(i) + ".html"] = "page " + std::to_string(i);
    }
    const InMemoryTables tables(plovet::tools::build_tables(files(contents)));
    const AssetStore store(tables.tables());

    for (const auto& [path, text] : contents) {
        const auto found = store.get_asset(path);
        ASSERT_TRUE(found.has_value()) << path;
        EXPECT_EQ(std::string(found->begin(), found->end()), text);

        const std::string upper = [&] {
            std::string s = path;
            for (char& c : s) c = static_cast<char>(g_ascii_toupper(c));
            return s;
        }();
        // The near misses are: the leading slash dropped, the last character dropped, an extra
        // "x", a doubled leading slash, and all capitals.
        for (const std::string& near :
            {path.substr(1), path.substr(0, path.size() - 1), path + "x", "/" + path, upper}) {
            EXPECT_FALSE(store.get_asset(near).has_value()) << near;
        }
    }
}

// Building the tables.

TEST(AssetBuilder, needs_exactly_one_script_bundle_under_assets)
{
    // Each file's contents are its own path. The error is a fragment that must appear in the
    // exception message.
    struct Case {
        std::vector<std::string> paths;
        const char* error;  // nullptr when the set builds
    };
    // Only paths ending in ".js" directly under "/assets/" count. A ".js.map", a root "/app.js"
    // and an "/assets/app.json" are ignored. Two bundles give an error naming both.
    const std::vector<Case> cases = {
        {{"/index.html", "/assets/index-a1.js"}, nullptr},
        {{"/index.html", "/assets/index-a1.js", "/assets/index-a1.js.map", "/app.js"}, nullptr},
        {{"/index.html"}, "no .js file under assets/"},
        {{"/index.html", "/app.js", "/assets/app.json"}, "no .js file under assets/"},
        {{"/index.html", "/assets/a.js", "/assets/b.js"},
            "more than one .js file under assets/ (/assets/a.js /assets/b.js)"},
    };
    for (const auto& c : cases) {
        std::vector<SourceFile> set;
        for (const auto& path : c.paths) set.push_back({path, bytes(path)});
        if (!c.error) {
            EXPECT_NO_THROW(plovet::tools::build_tables(set)) << c.paths.size();
            continue;
        }
        try {
            plovet::tools::build_tables(set);
            ADD_FAILURE() << "built without error, wanted: " << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// Paths come back rooted at "/" and sorted. A folder that does not exist throws instead of giving
// an empty list.
TEST(AssetBuilder, reads_the_folder_sorted_with_rooted_paths)
{
    const auto page =
        plovet::tools::read_page_folder(std::filesystem::path(PLOVET_ASSET_FIXTURES) / "page");
    std::vector<std::string> paths;
    for (const auto& file : page) paths.push_back(file.path);
    EXPECT_EQ(paths,
        (std::vector<std::string> {"/assets/index-Bw7rLm2c.css", "/assets/index-Tq3xK9aB.js",
            "/favicon.svg", "/index.html", "/plovet.svg"}));
    EXPECT_THROW(
        plovet::tools::read_page_folder(std::filesystem::path(PLOVET_ASSET_FIXTURES) / "missing"),
        std::runtime_error);
}

// Reading, building and emitting the same folder twice must give identical source text.
TEST(AssetBuilder, the_same_folder_gives_the_same_source)
{
    const auto dir = std::filesystem::path(PLOVET_ASSET_FIXTURES) / "page";
    const auto first = plovet::tools::emit_tables_source(
        plovet::tools::build_tables(plovet::tools::read_page_folder(dir)));
    const auto second = plovet::tools::emit_tables_source(
        plovet::tools::build_tables(plovet::tools::read_page_folder(dir)));
    EXPECT_EQ(first, second);
}

// The first write creates "generated/" inside a folder that was just removed.
TEST(AssetBuilder, writes_only_when_the_content_changes)
{
    namespace fs = std::filesystem;
    // The process id keeps concurrent test runs from sharing a folder.
    const fs::path dir =
        fs::path(testing::TempDir()) / ("plovet-write-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "generated" / "asset_tables.cpp";

    EXPECT_TRUE(plovet::tools::write_if_changed(file, "one"));
    // The modification time is set one hour back, so a rewrite with the same content would show up
    // as a changed time.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, old_time);
    EXPECT_FALSE(plovet::tools::write_if_changed(file, "one"));
    // An unchanged time proves the second call did not touch the file.
    EXPECT_EQ(fs::last_write_time(file), old_time);

    EXPECT_TRUE(plovet::tools::write_if_changed(file, "two"));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
    // Exactly one entry in the folder means no temporary file was left beside the output.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
