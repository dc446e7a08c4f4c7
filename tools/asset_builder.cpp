/*
 * Turns a built web page folder into lookup tables. read_page_folder collects every regular file
 * under the folder, keyed by a "/"-rooted path and sorted by that path. build_tables then requires
 * exactly one .js file under /assets/ and builds a perfect hash over all the paths. It stores each
 * path with its Brotli stream in hash-slot order, and records a CSP SHA-256 hash of that script.
 * InMemoryTables wraps the result as the shell's table view, so the tables can be served without
 * generated source.
 */
#include "tools/asset_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tools/asset_codec.h"

namespace plovet::tools {
namespace fs = std::filesystem;
namespace {

std::vector<std::uint8_t> read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A stream that failed to open gets a zero-length buffer; the failed stream then makes the
    // check below throw.
    std::vector<std::uint8_t> bytes(in ? fs::file_size(file) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

bool is_script_bundle(const std::string& path)
{
    return path.starts_with("/assets/") && path.ends_with(".js");
}

}  // namespace

std::vector<SourceFile> read_page_folder(const fs::path& dir)
{
    // Refuses anything that is not a directory before iterating.
    if (!fs::is_directory(dir)) throw std::runtime_error("not a folder: " + dir.string());
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        // A file at dir/assets/x.js becomes "/assets/x.js", with forward slashes on every
        // platform.
        files.push_back(
            {"/" + entry.path().lexically_relative(dir).generic_string(), read_file(entry.path())});
    }
    // Sorting makes the result independent of the order in which the directory is listed.
    std::sort(files.begin(), files.end(),
        [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

BuiltTables build_tables(const std::vector<SourceFile>& files)
{
    std::vector<const SourceFile*> scripts;
    for (const auto& file : files) {
        if (is_script_bundle(file.path)) scripts.push_back(&file);
    }
    if (scripts.empty())
        throw std::runtime_error("no .js file under assets/; the page build made no script bundle");
    if (scripts.size() > 1) {
        std::string names;
        for (const auto* script : scripts) names += " " + script->path;
        throw std::runtime_error("more than one .js file under assets/ (" + names.substr(1) +
            "); the page must build to a single script bundle");
    }

    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const auto& file : files) paths.push_back(file.path);

    BuiltTables built;
    built.map = build_perfect_hash(paths);
    // slot_to_index maps each hash slot to an index in files, so paths and streams line up slot by
    // slot with the map.
    for (std::size_t index : built.map.slot_to_index) {
        built.paths.push_back(files[index].path);
        built.streams.push_back(brotli_compress(files[index].contents));
    }
    built.script_hash = csp_sha256(scripts.front()->contents);
    return built;
}

InMemoryTables::InMemoryTables(BuiltTables built)
    : m_built(std::move(built))
    , m_script_hash {shell::CspHashKind::Script, m_built.script_hash}
{
    for (std::size_t slot = 0; slot < m_built.paths.size(); ++slot) {
        m_entries.push_back({m_built.paths[slot], m_built.streams[slot]});
    }
    m_tables.key = m_built.map.key;
    m_tables.displacements = m_built.map.displacements;
    m_tables.entries = m_entries;
    // A pointer to m_script_hash with count 1, so the tables stay valid only while this object
    // lives at this address.
    m_tables.script_hashes = {&m_script_hash, 1};
}

}  // namespace plovet::tools
