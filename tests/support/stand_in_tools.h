#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace plovet::testing {

// The stand-in tools of tests/fixtures/bin (`kill`, `lsof`) first on PATH for one test, with a
// fresh folder for the logs and files they read and write. What the stand-ins do is told by
// PLOVET_* variables set here; the environment comes back when the test ends.
class StandInTools {
public:
    explicit StandInTools(const std::string& folder_prefix);

    // Sets an environment variable until the end of the test.
    void set(const std::string& name, const std::string& value) { m_environment.set(name, value); }

    // PATH set to the folder alone, which holds none of the tools.
    void hide_the_tools() { set("PATH", m_folder.path().string()); }

    const std::filesystem::path& folder() const { return m_folder.path(); }
    std::filesystem::path file(const std::string& name) const { return m_folder.path() / name; }

private:
    ScopedEnvironment m_environment;
    TemporaryFolder m_folder;
};

// The pids a hanging stand-in wrote to its file, one a line: its own, then its helper's.
std::vector<std::uint32_t> read_pids(const std::filesystem::path& file);

// Whether the process ends (or is left only as a zombie for its parent to reap) within a
// deadline far above any slow machine.
bool eventually_ended(std::uint32_t pid);

}  // namespace plovet::testing
