/*
 * Generates the text of a C++ source file that defines compiled_assets(). It writes one byte array
 * per stream, then the displacement table, then a slot-ordered entry list pairing each path with
 * its stream. It finishes with the script hash and an AssetTables initializer wrapped in an
 * AssetStore. Slot numbers tie these together: the entry at slot i names kStream<i>.
 */
#include "tools/table_source.h"

#include <cstdio>

namespace plovet::tools {
namespace {

// Octal escapes always take three digits, so no following character can be
// swallowed into one the way it can with \x.
std::string string_view_literal(const std::string& text)
{
    std::string out = "std::string_view(\"";
    for (unsigned char c : text) {
        // Printable ASCII other than quote and backslash is copied as is. Every other byte becomes
        // an escape, including bytes of UTF-8 paths; a newline, for example, becomes \012.
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    // The explicit length keeps an embedded NUL, written as \000, from cutting the view short.
    return out + "\", " + std::to_string(text.size()) + ")";
}

template <typename Numbers> void append_numbers(std::string& out, const Numbers& numbers)
{
    std::size_t line = 0;
    for (auto n : numbers) {
        std::string item = std::to_string(n) + ",";
        // Breaks the line before an item would push it past 100 characters. A trailing comma after
        // the last item is valid in an array initializer.
        if (line + item.size() > 100) {
            out += "\n";
            line = 0;
        }
        out += item;
        line += item.size();
    }
    out += "\n";
}

}  // namespace

std::string emit_tables_source(const BuiltTables& built)
{
    std::string out =
        "// Written by plovet-asset-gen from the page build; edits are lost on the next build.\n"
        "#include \"config/asset_tables.h\"\n\n"
        "namespace plovet::config {\nnamespace {\n\n"
        "using shell::AssetEntry;\nusing shell::AssetStore;\nusing shell::AssetTables;\n"
        "using shell::CspHash;\nusing shell::CspHashKind;\n\n";

    for (std::size_t slot = 0; slot < built.streams.size(); ++slot) {
        out += "constexpr std::uint8_t kStream" + std::to_string(slot) + "[] = {\n";
        append_numbers(out, built.streams[slot]);
        out += "};\n\n";
    }

    // With no paths the arrays are left out and empty spans are written instead, since C++ does
    // not allow a zero-length array.
    const bool empty = built.paths.empty();
    if (!empty) {
        out += "constexpr std::uint32_t kDisplacements[] = {\n";
        append_numbers(out, built.map.displacements);
        out += "};\n\nconstexpr AssetEntry kEntries[] = {\n";
        for (std::size_t slot = 0; slot < built.paths.size(); ++slot) {
            out += "    {" + string_view_literal(built.paths[slot]) + ", kStream" +
                std::to_string(slot) + "},\n";
        }
        out += "};\n\n";
    }
    out += "constexpr CspHash kScriptHashes[] = {\n    {CspHashKind::Script, " +
        string_view_literal(built.script_hash) + "},\n};\n\n";

    // The ULL suffix keeps a 64-bit key above the signed range a valid unsigned literal.
    out += "}  // namespace\n\nAssetStore compiled_assets() {\n"
           "  static constexpr AssetTables tables{\n"
           "      .key = " +
        std::to_string(built.map.key) + "ULL,\n";
    out += empty ? "      .displacements = {},\n      .entries = {},\n"
                 : "      .displacements = kDisplacements,\n      .entries = kEntries,\n";
    // Every field named, so the output builds under -Wmissing-field-initializers.
    out += "      .script_hashes = kScriptHashes,\n"
           "      .page_key = 0,\n"
           "      .page_displacements = {},\n"
           "      .page_hashes = {},\n"
           "  };\n"
           "  return AssetStore(tables);\n"
           "}\n\n"
           "}  // namespace plovet::config\n";
    return out;
}

}  // namespace plovet::tools
