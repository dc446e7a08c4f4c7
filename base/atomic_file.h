#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace base {

// What a file already at the path means for the write.
enum class IfExists {
    Replace,  // the new bytes take its place
    Keep,     // it stays as it is, and the write counts as done
};

// Whether the bytes reach the disk before the file is moved into place.
enum class Durability {
    Synced,
    Unsynced,
};

// Whether the process's umask takes bits off the new file's mode.
enum class Umask {
    Applies,
    Ignored,
};

struct AtomicWriteOptions {
    IfExists if_exists = IfExists::Replace;
    Durability durability = Durability::Unsynced;
    mode_t mode = 0666;
    Umask umask = Umask::Applies;
};

enum class AtomicWriteEnd {
    Written,
    KeptExisting,  // IfExists::Keep found a file there
    CreateFailed,  // no temporary file could be made in the folder
    WriteFailed,
    CloseFailed,
    PlaceFailed,  // the temporary file could not be moved to the path
};

struct AtomicWriteResult {
    AtomicWriteEnd end = AtomicWriteEnd::Written;
    int error = 0;  // the errno of the step that failed

    bool ok() const { return error == 0; }
};

// Writes `bytes` to `path` under a hidden temporary name in the same folder, then moves it
// into place in one step: a reader sees the old file or the new one, never half of one, and
// a write that fails leaves the old file as it was and no temporary file behind.
AtomicWriteResult write_file_atomically(const std::string& path, std::string_view bytes,
                                        const AtomicWriteOptions& options = {});

// "cannot write <path>: <reason>", with the verb of the step that failed.
std::string atomic_write_failure_text(const AtomicWriteResult& result, const std::string& path);

}  // namespace base
