// Turns a built page folder into the asset tables, in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/config/asset_store.h"
#include "tools/perfect_hash.h"

namespace plovet::tools {

struct SourceFile {
    std::string path;  // "/" + path relative to the folder, "/" separated
    std::vector<std::uint8_t> contents;
};

// Every regular file below dir, sorted by path so that output is reproducible.
std::vector<SourceFile> read_page_folder(const std::filesystem::path& dir);

struct BuiltTables {
    PerfectHash map;
    std::vector<std::string> paths;  // slot order
    std::vector<std::vector<std::uint8_t>> streams;  // slot order, Brotli
    std::string script_hash;
};

// Compresses and places every file. Throws std::runtime_error unless exactly
// one .js file lies under /assets/: the page's CSP allows that script alone.
BuiltTables build_tables(const std::vector<SourceFile>& files);

// Owns built tables and the views an AssetStore reads; it stays put so those
// views stay valid.
class InMemoryTables {
public:
    explicit InMemoryTables(BuiltTables built);
    InMemoryTables(const InMemoryTables&) = delete;
    InMemoryTables& operator=(const InMemoryTables&) = delete;

    const shell::AssetTables& tables() const { return m_tables; }
    const BuiltTables& built() const { return m_built; }

private:
    BuiltTables m_built;
    std::vector<shell::AssetEntry> m_entries;
    shell::CspHash m_script_hash;
    shell::AssetTables m_tables;
};

}  // namespace plovet::tools
