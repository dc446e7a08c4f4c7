/*
 * Writes generated text to a file only when its bytes differ. It goes through a sibling .tmp file
 * and a rename, so the target holds either the old content or the new.
 */
#include "tools/file_output.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace plovet::tools {
namespace fs = std::filesystem;

bool write_if_changed(const fs::path& file, std::string_view content)
{
    // A missing or unreadable file falls through to writing.
    if (std::ifstream existing {file, std::ios::binary}) {
        std::ostringstream current;
        current << existing.rdbuf();
        if (current.view() == content) return false;
    }

    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    fs::path temp = file;
    // The temporary file sits beside the target, for example out.cpp.tmp for out.cpp, so the
    // rename stays within one directory.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        // close() flushes, so checking afterwards also catches errors that only show on flush. The
        // partial temp file is removed before throwing.
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw std::runtime_error("cannot write " + temp.string());
        }
    }
    std::error_code error;
    fs::rename(temp, file, error);
    if (error) {
        fs::remove(temp, error);
        throw std::runtime_error("cannot replace " + file.string() + ": " + error.message());
    }
    return true;
}

}  // namespace plovet::tools
