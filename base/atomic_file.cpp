/*
 * Writes bytes to a path through a temporary file beside it. The temporary file is created
 * exclusively, then written, optionally synced, closed, and only then moved to the path. The move
 * either replaces the file already there or refuses to touch it. Every failure after the temporary
 * file exists closes and unlinks it, so only the move can change the path.
 * atomic_write_failure_text turns the resulting AtomicWriteResult into one line of text.
 */
#include "base/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_descriptor.h"
#include "base/system_error.h"

namespace base {

namespace {

// Gives 0 or the errno of the failed write.
int write_all(int fd, std::string_view bytes)
{
    // A short write is normal for write(2): the loop drops what went out and retries with the
    // rest. EINTR retries the same bytes.
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

// Moves `from` to `to` unless `to` exists, in one step. Gives 0, EEXIST, or the errno.
int rename_without_replacing(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the existence check and the move a single step, so no other writer
    // can slip in between them.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the flag or the call is unsupported here; any other errno, EEXIST
    // included, is the real answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that flag: a hard link fails on an existing name as well.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

// "<folder>/.<name>.<pid>-<attempt>", made with O_EXCL so that two writers never share one.
// The leading dot keeps it out of what a reader of the folder lists.
FileDescriptor create_temporary(const std::string& path, mode_t mode, std::string& temporary)
{
    // For "a/b.txt", folder is "a/" and name is "b.txt"; a path without a slash gives an empty
    // folder, so the temporary lands in the current directory.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int fd = -1;
    // Only EEXIST moves on to the next attempt number; any other open error stops the loop with fd
    // still -1.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return FileDescriptor(fd);
}

}  // namespace

AtomicWriteResult write_file_atomically(const std::string& path, std::string_view bytes,
                                        const AtomicWriteOptions& options)
{
    std::string temporary;
    // Making the temporary file in the target's own folder keeps it on the same file system, which
    // rename and link require.
    FileDescriptor fd = create_temporary(path, options.mode, temporary);
    if (!fd)
        return {AtomicWriteEnd::CreateFailed, errno};
    // Closing before unlinking frees the descriptor first; every failure after creation goes
    // through here except KeptExisting.
    auto give_up = [&](AtomicWriteEnd end, int error) -> AtomicWriteResult {
        fd.reset();
        ::unlink(temporary.c_str());
        return {end, error};
    };
    // open applies the umask, so mode 0666 under umask 022 gives 0644; fchmod sets the full 0666
    // again when the umask is to be ignored.
    if (options.umask == Umask::Ignored && ::fchmod(fd.get(), options.mode) != 0)
        return give_up(AtomicWriteEnd::WriteFailed, errno);
    if (int error = write_all(fd.get(), bytes))
        return give_up(AtomicWriteEnd::WriteFailed, error);
    // The sync happens before the move, so a crash never leaves the path naming a file whose bytes
    // never reached the disk.
    if (options.durability == Durability::Synced && ::fsync(fd.get()) != 0)
        return give_up(AtomicWriteEnd::WriteFailed, errno);
    // Some file systems report write errors only at close, so close is checked before the file is
    // moved into place.
    if (int error = fd.close())
        return give_up(AtomicWriteEnd::CloseFailed, error);

    if (options.if_exists == IfExists::Replace) {
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            return give_up(AtomicWriteEnd::PlaceFailed, errno);
        return {};
    }
    int error = rename_without_replacing(temporary, path);
    // The file already at the path wins: the temporary is removed and the result keeps error 0, so
    // ok() is true.
    if (error == EEXIST) {
        ::unlink(temporary.c_str());
        return {AtomicWriteEnd::KeptExisting, 0};
    }
    if (error != 0)
        return give_up(AtomicWriteEnd::PlaceFailed, error);
    return {};
}

std::string atomic_write_failure_text(const AtomicWriteResult& result, const std::string& path)
{
    const std::string reason = system_error_text(result.error);
    // Written, KeptExisting and WriteFailed all fall through to the "cannot write" text below.
    switch (result.end) {
    case AtomicWriteEnd::CreateFailed:
        return "cannot create a file in " + path.substr(0, path.rfind('/')) + ": " + reason;
    case AtomicWriteEnd::CloseFailed:
        return "cannot close " + path + ": " + reason;
    case AtomicWriteEnd::PlaceFailed:
        return "cannot create " + path + ": " + reason;
    case AtomicWriteEnd::Written:
    case AtomicWriteEnd::KeptExisting:
    case AtomicWriteEnd::WriteFailed:
        break;
    }
    return "cannot write " + path + ": " + reason;
}

}  // namespace base
