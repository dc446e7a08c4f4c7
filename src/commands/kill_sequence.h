#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "shell/process.h"
#include "shell/result.h"

namespace plovet::commands {

// Blocks the calling thread for the whole duration.
using SleepFunction = std::function<void(std::chrono::milliseconds)>;

// Ends a process with `kill`: checks it (-0), asks it (-TERM), waits 300 ms, checks again,
// forces it (-KILL) if still there, waits 150 ms and checks a last time. Success means the
// process is gone; every failure is one error text for the page. Pids 0 and above
// 2147483647 are refused before anything runs.
shell::Outcome kill_port(std::uint32_t pid, shell::ProcessRunner& runner, const SleepFunction& sleep);

}  // namespace plovet::commands
