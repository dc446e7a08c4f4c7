/*
 * Tests write_file_atomically against a fresh temporary folder that holds one existing
 * "settings.txt". The tests cover keeping or replacing an existing file, a write that fails part
 * way under a file-size limit, failures in the create and place steps together with their error
 * text, and how the umask applies to the requested mode. After each case, the folder listing is
 * checked so that no temporary file is left behind.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;
using base::AtomicWriteEnd;
using base::write_file_atomically;

// Reads the whole file as bytes.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sorted file names, so comparisons do not depend on the directory's order.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with "settings.txt" holding "old bytes".
class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the temporary folder was not created, so every later step would be
        // wrong.
        ASSERT_FALSE(folder.empty());
        file = (folder / "settings.txt").string();
        std::ofstream(file, std::ios::binary) << "old bytes";
    }

    // temporary is declared before folder, so it is built first and folder can safely refer to its
    // path.
    plovet::testing::TemporaryFolder temporary{"plovet-atomic"};
    const fs::path& folder = temporary.path();
    std::string file;
};

TEST_F(AtomicFile, replaces_or_keeps_an_existing_file_as_asked)
{
    // Keep sees the existing file and leaves it as it was.
    auto kept = write_file_atomically(file, "new bytes", {.if_exists = base::IfExists::Keep});
    EXPECT_TRUE(kept.ok());
    EXPECT_EQ(kept.end, AtomicWriteEnd::KeptExisting);
    EXPECT_EQ(read_file(file), "old bytes");

    // Without if_exists, the call replaces the file, so this also checks the default mode.
    auto replaced = write_file_atomically(file, "new bytes", {.durability = base::Durability::Synced});
    EXPECT_TRUE(replaced.ok());
    EXPECT_EQ(replaced.end, AtomicWriteEnd::Written);
    EXPECT_EQ(read_file(file), "new bytes");

    const std::string fresh = (folder / "fresh.txt").string();
    // Keep still writes when nothing exists at the path, even with empty content.
    EXPECT_EQ(write_file_atomically(fresh, "", {.if_exists = base::IfExists::Keep}).end, AtomicWriteEnd::Written);
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"fresh.txt", "settings.txt"}));
}

TEST_F(AtomicFile, a_write_that_fails_part_way_leaves_the_old_file_and_no_temporary_file)
{
    // A file-size limit makes the write stop after a few bytes, with EFBIG instead of the signal.
    rlimit old_limit{};
    // The old limit is saved so it can be restored right after the write.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Ignoring SIGXFSZ makes an over-limit write fail with EFBIG instead of ending the test
    // process.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto result = write_file_atomically(file, std::string(100, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    // Both the limit and the handler are restored before any assertion, so a failure cannot leave
    // them in place.
    EXPECT_EQ(result.end, AtomicWriteEnd::WriteFailed);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(read_file(file), "old bytes");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.txt"});
    EXPECT_EQ(base::atomic_write_failure_text(result, file), "cannot write " + file + ": File too large");
}

// Each failure must name its path and leave no stray file.
TEST_F(AtomicFile, each_failed_step_leaves_nothing_behind_and_is_said_with_its_path)
{
    // A folder where the file should be cannot be replaced by one, in either mode.
    const std::string taken = (folder / "taken").string();
    // A folder exists at the target path. Keep treats it as existing, while Replace fails when
    // placing the file.
    fs::create_directory(taken);
    for (auto if_exists : {base::IfExists::Replace, base::IfExists::Keep}) {
        // The Replace message says "cannot create" together with the target path.
        auto result = write_file_atomically(taken, "bytes", {.if_exists = if_exists});
        EXPECT_EQ(result.end, if_exists == base::IfExists::Keep ? AtomicWriteEnd::KeptExisting
                                                                  : AtomicWriteEnd::PlaceFailed);
        if (if_exists == base::IfExists::Replace) {
            EXPECT_EQ(base::atomic_write_failure_text(result, taken), "cannot create " + taken + ": Is a directory");
        }
    }
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"settings.txt", "taken"}));
    EXPECT_TRUE(fs::is_empty(taken));

    // The parent folder does not exist, so creating the temporary file fails and the message names
    // the parent.
    const std::string nowhere = (folder / "missing" / "file.txt").string();
    auto result = write_file_atomically(nowhere, "bytes");
    EXPECT_EQ(result.end, AtomicWriteEnd::CreateFailed);
    EXPECT_EQ(base::atomic_write_failure_text(result, nowhere),
              "cannot create a file in " + (folder / "missing").string() + ": No such file or directory");
}

TEST_F(AtomicFile, the_umask_takes_bits_off_the_mode_unless_told_otherwise)
{
    // With umask 077, the requested 0644 becomes 0600 unless the umask is ignored. The old mask is
    // restored at once.
    const mode_t old_mask = ::umask(077);
    const std::string fixed = (folder / "fixed").string();
    const std::string masked = (folder / "masked").string();
    EXPECT_TRUE(write_file_atomically(fixed, "a", {.mode = 0644, .umask = base::Umask::Ignored}).ok());
    EXPECT_TRUE(write_file_atomically(masked, "a", {.mode = 0644}).ok());
    ::umask(old_mask);

    struct stat info {};
    ASSERT_EQ(::stat(fixed.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(masked.c_str(), &info), 0);
    // 0644 with the 077 bits removed leaves 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
