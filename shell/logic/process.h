#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "shell/result.h"

namespace shell {

// Where a child's standard output and error go.
enum class ChildOutput {
    Capture,  // read into ProcessRun::stdout_bytes and stderr_bytes
    Inherit,  // the child writes to this process's own standard output and error
};

// How a program that was started came to its end.
struct ProcessRun {
    enum class End { Exited, Signalled };

    End end = End::Exited;
    int exit_code = 0;  // when Exited
    int signal = 0;     // when Signalled
    std::string stdout_bytes;
    std::string stderr_bytes;

    // Only a normal end with exit code 0 counts as success.
    bool succeeded() const { return end == End::Exited && exit_code == 0; }
};

// Runs external programs to their end. The error of run() is the system's text for why the
// program could not be started or waited for, or the text of a run past its time limit; a
// program that ran and failed is a ProcessRun.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // `program` is a bare name looked up through PATH; `args` are passed as they are, with
    // no shell in between. Blocks until the program has ended or its time limit has passed.
    virtual Result<ProcessRun> run(const std::string& program, const std::vector<std::string>& args,
                                   ChildOutput output) = 0;
};

// Starts real processes with posix_spawnp. A run that has not ended within the time limit
// (its output closed and the program ended) is ended: SIGTERM, then SIGKILL after a short
// grace, to the program and what it started itself (each run has a process group of its
// own). It is reaped, and run() gives the error "{program} did not finish within {limit}", for example
// "lsof did not finish within 10 s".
class SystemProcessRunner final : public ProcessRunner {
public:
    explicit SystemProcessRunner(std::chrono::milliseconds time_limit) : m_time_limit(time_limit) {}

    Result<ProcessRun> run(const std::string& program, const std::vector<std::string>& args,
                           ChildOutput output) override;

private:
    std::chrono::milliseconds m_time_limit;
};

// A limit as the messages give it: whole seconds as "10 s", anything else as "250 ms".
std::string time_limit_text(std::chrono::milliseconds limit);

}  // namespace shell
