#pragma once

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
// program could not be started or waited for; a program that ran and failed is a ProcessRun.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // `program` is a bare name looked up through PATH; `args` are passed as they are, with
    // no shell in between. Blocks until the program has ended, with no time limit.
    virtual Result<ProcessRun> run(const std::string& program, const std::vector<std::string>& args,
                                   ChildOutput output) = 0;
};

// Starts real processes with posix_spawnp.
class SystemProcessRunner final : public ProcessRunner {
public:
    Result<ProcessRun> run(const std::string& program, const std::vector<std::string>& args,
                           ChildOutput output) override;
};

}  // namespace shell
