/*
 * Tests how a page request is resolved to a stored asset, using tables built in memory from a
 * small site. The lookup drops one leading "/" and any "?" or "#" suffix. It then tries the exact
 * path, then the path plus ".html", then the path plus "/index.html", and finally falls back to
 * "/index.html". The MIME type follows the extension of the file that answered. When none of these
 * exist, the lookup gives nothing.
 */
#include "shell/asset_lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tools/asset_builder.h"

namespace {

using shell::AssetStore;
using plovet::tools::InMemoryTables;
using plovet::tools::SourceFile;

// Builds the compressed lookup tables from path-to-text pairs. The InMemoryTables object owns the
// built data, so it must outlive any AssetStore made from its tables().
std::unique_ptr<InMemoryTables> make_tables(const std::map<std::string, std::string>& contents)
{
    std::vector<SourceFile> files;
    for (const auto& [path, text] : contents) files.push_back({path, {text.begin(), text.end()}});
    return std::make_unique<InMemoryTables>(plovet::tools::build_tables(files));
}

// Each path's content is its own name, so a body shows which file answered.
const std::map<std::string, std::string> kSite = [] {
    // Each path also becomes its own body, so checking the body proves which stored file answered,
    // not just which path was reported.
    std::map<std::string, std::string> site;
    for (const char* path : {"/index.html", "/assets/x.js", "/foo.html", "/dir/index.html", "/bar",
             "/bar.html", "/baz.html", "/baz/index.html", "/styles.css", "/icon.svg", "/logo.png",
             "/data.json", "/font.woff2"}) {
        site[path] = path;
    }
    return site;
}();

// The order of attempts decides ties. "bar" finds the exact "/bar" before "/bar.html", and "baz"
// finds "/baz.html" before "/baz/index.html". Matching is case-sensitive, so "ASSETS/X.JS" falls
// through to the page.
TEST(AssetLookup, tries_the_path_then_html_then_the_folder_index_then_the_page)
{
    const auto tables = make_tables(kSite);
    const AssetStore store(tables->tables());
    struct Case {
        const char* request;
        const char* path;
        const char* mime_type;
    };
    // MIME types go by extension, and an unknown one such as ".woff2" or a bare "/bar" gives
    // application/octet-stream. An empty request, "/" and "?x=1" all end at "/index.html".
    const Case cases[] = {
        {"", "/index.html", "text/html"},
        {"index.html", "/index.html", "text/html"},
        {"assets/x.js", "/assets/x.js", "text/javascript"},
        {"foo", "/foo.html", "text/html"},
        {"dir", "/dir/index.html", "text/html"},
        // Only the one leading "/" is dropped: a trailing "/" names no stored file.
        {"dir/", "/index.html", "text/html"},
        {"assets/x.js/", "/index.html", "text/html"},
        {"/assets/x.js/", "/index.html", "text/html"},
        {"foo/", "/index.html", "text/html"},
        {"//assets/x.js", "/index.html", "text/html"},
        {"/", "/index.html", "text/html"},
        {"bar", "/bar", "application/octet-stream"},
        {"baz", "/baz.html", "text/html"},
        {"settings/colors", "/index.html", "text/html"},
        {"ASSETS/X.JS", "/index.html", "text/html"},
        {"assets/x.js?v=3", "/assets/x.js", "text/javascript"},
        {"foo#top", "/foo.html", "text/html"},
        {"dir?tab=2#x", "/dir/index.html", "text/html"},
        {"?x=1", "/index.html", "text/html"},
        {"/assets/x.js", "/assets/x.js", "text/javascript"},
        {"styles.css", "/styles.css", "text/css"},
        {"icon.svg", "/icon.svg", "image/svg+xml"},
        {"logo.png", "/logo.png", "image/png"},
        {"data.json", "/data.json", "application/json"},
        {"font.woff2", "/font.woff2", "application/octet-stream"},
    };
    // Each assertion streams the request, so a failure names the case that caused it.
    for (const auto& c : cases) {
        const auto response = shell::asset_lookup(store, c.request);
        ASSERT_TRUE(response.has_value()) << c.request;
        EXPECT_EQ(response->path, c.path) << c.request;
        EXPECT_EQ(std::string(response->body.begin(), response->body.end()), c.path) << c.request;
        EXPECT_EQ(response->mime_type, c.mime_type) << c.request;
    }
}

// Without "/index.html" there is no fallback, so an empty or unmatched request gives nothing,
// while "about" still finds "/about.html" through the ".html" step.
TEST(AssetLookup, finds_nothing_without_a_match_or_an_index_page)
{
    const auto tables = make_tables({{"/assets/x.js", "x"}, {"/about.html", "a"}});
    const AssetStore store(tables->tables());
    EXPECT_FALSE(shell::asset_lookup(store, "").has_value());
    EXPECT_FALSE(shell::asset_lookup(store, "missing").has_value());
    EXPECT_TRUE(shell::asset_lookup(store, "about").has_value());
}

}  // namespace
