#include "support/stand_in_tools.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "commands/kill_sequence.h"

namespace plovet::testing {

StandInTools::StandInTools(const std::string& folder_prefix) : m_folder(folder_prefix)
{
    // The fixtures' bin folder goes before the old PATH, so a tool found there is used before any
    // tool of the same name further on.
    const char* path = std::getenv("PATH");
    set("PATH", std::string(PLOVET_FIXTURES) + "/bin:" + (path ? path : ""));
}

std::vector<std::uint32_t> read_pids(const std::filesystem::path& file)
{
    std::vector<std::uint32_t> pids;
    std::ifstream in(file);
    // Reads whitespace-separated numbers until the first one that fails to parse; a missing or
    // empty file gives an empty vector.
    for (std::uint32_t pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

bool eventually_ended(std::uint32_t pid)
{
    using namespace std::chrono_literals;
    using plovet::commands::ProcessState;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        const ProcessState state = plovet::commands::read_proc_state(pid);
        // A zombie counts as ended, since only its parent can reap it.
        if (state == ProcessState::Absent || state == ProcessState::Zombie)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Polls every 10 ms, for up to 60 s.
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace plovet::testing
