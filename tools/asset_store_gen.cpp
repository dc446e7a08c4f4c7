// plovet-asset-gen <page folder> <output .cpp>: compiles the built page into
// the tables behind plovet::config::compiled_assets().
#include <cstdio>
#include <exception>

#include "tools/asset_builder.h"
#include "tools/file_output.h"
#include "tools/table_source.h"

int main(int argc, char** argv)
{
    // Exit code 2 marks a usage error. Code 1 is kept for any exception thrown while reading,
    // building or writing.
    if (argc != 3) {
        std::fprintf(stderr, "usage: plovet-asset-gen <page folder> <output .cpp>\n");
        return 2;
    }
    try {
        const auto built = plovet::tools::build_tables(plovet::tools::read_page_folder(argv[1]));
        // Prints only when the output changed. An identical file keeps its timestamp.
        if (plovet::tools::write_if_changed(argv[2], plovet::tools::emit_tables_source(built))) {
            std::printf("plovet-asset-gen: %zu files from %s into %s\n", built.paths.size(),
                argv[1], argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plovet-asset-gen: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
