#include "commands/kill_sequence.h"

#include <string>

#include "commands/tool_text.h"

namespace plovet::commands {

namespace {

using namespace std::chrono_literals;

// kill(2) takes a signed pid: 0 and negative values address process groups.
constexpr std::uint32_t max_pid = 2147483647;

constexpr auto term_grace = 300ms;
constexpr auto kill_grace = 150ms;

class Kill {
public:
    Kill(shell::ProcessRunner& runner, std::uint32_t pid) : m_runner(runner), m_pid(std::to_string(pid)) {}

    const std::string& pid() const { return m_pid; }

    // A check reports only its status; its own output goes to the program's.
    shell::Result<shell::ProcessRun> check() { return m_runner.run("kill", {"-0", m_pid}, shell::ChildOutput::Inherit); }

    shell::Result<shell::ProcessRun> send(const char* option)
    {
        return m_runner.run("kill", {option, m_pid}, shell::ChildOutput::Capture);
    }

    // Whether a later check still finds the process; a check that cannot run counts as gone.
    bool still_there()
    {
        auto run = check();
        return run.ok() && run.value().succeeded();
    }

private:
    shell::ProcessRunner& m_runner;
    std::string m_pid;
};

std::string detail_or(const shell::ProcessRun& run, const char* fallback)
{
    std::string detail = tool_message(run.stderr_bytes);
    return detail.empty() ? fallback : detail;
}

}  // namespace

shell::Outcome kill_port(std::uint32_t pid, shell::ProcessRunner& runner, const SleepFunction& sleep)
{
    if (pid == 0 || pid > max_pid)
        return shell::Error{"Invalid process ID."};

    Kill kill(runner, pid);
    const std::string& id = kill.pid();

    auto first = kill.check();
    if (!first.ok())
        return shell::Error{"Could not check process " + id + ": " + first.error().text};
    if (!first.value().succeeded())
        return shell::Error{"Process " + id + " is no longer running."};

    auto term = kill.send("-TERM");
    if (!term.ok())
        return shell::Error{"Could not send SIGTERM to process " + id + ": " + term.error().text};
    if (!term.value().succeeded())
        return shell::Error{"Could not terminate process " + id + ": " +
                            detail_or(term.value(), "Permission denied or process cannot be terminated.")};

    sleep(term_grace);
    if (!kill.still_there())
        return shell::Outcome::success();

    auto forced = kill.send("-KILL");
    if (!forced.ok())
        return shell::Error{"Could not send SIGKILL to process " + id + ": " + forced.error().text};
    if (!forced.value().succeeded())
        return shell::Error{"Could not force kill process " + id + ": " + detail_or(forced.value(), "Permission denied.")};

    sleep(kill_grace);
    if (kill.still_there())
        return shell::Error{"Process " + id + " is still running."};
    return shell::Outcome::success();
}

}  // namespace plovet::commands
