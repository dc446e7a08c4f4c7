#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "shell/logic/process.h"
#include "base/result.h"

namespace plovet::commands {

// How long one run of kill may take.
constexpr std::chrono::milliseconds kill_time_limit{5'000};

// Blocks the calling thread for the whole duration.
using SleepFunction = std::function<void(std::chrono::milliseconds)>;

// What /proc tells of a process. `Absent` and `Unknown` say nothing for sure: /proc may be
// another pid namespace's, or hide other users' processes.
enum class ProcessState {
    Live,
    Zombie,   // ended (or being torn down), but its parent has not reaped it yet
    Absent,   // no /proc entry
    Unknown,  // an entry that cannot be read or read as a stat line
};

using ProcessStateReader = std::function<ProcessState(std::uint32_t pid)>;

// The state field of a /proc/N/stat line: the first field after the last ")", since the
// command name before it is in parentheses and may hold blanks and parentheses itself.
ProcessState process_state_from_stat(std::string_view stat);

// Reads /proc/{pid}/stat.
ProcessState read_proc_state(std::uint32_t pid);

// Ends a process with `kill`: checks it (-0), asks it (-TERM), waits 300 ms, checks again,
// forces it (-KILL) if still there, waits 150 ms and checks a last time. A check finds the
// process only when kill -0 does and /proc does not show it as a zombie, which kill -0 also
// finds. Success means the process is gone; every failure is one error text for the page.
// Pids 0 and above 2147483647 are refused before anything runs.
base::Outcome kill_port(std::uint32_t pid, shell::ProcessRunner& runner, const SleepFunction& sleep,
                        const ProcessStateReader& read_state = read_proc_state);

}  // namespace plovet::commands
