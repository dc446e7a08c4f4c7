/*
 * Tests kill_port, which checks a pid with kill -0, sends SIGTERM, pauses 300 ms, checks again,
 * then sends SIGKILL, pauses 150 ms and checks once more, ending early once a check finds the
 * process gone. Its answer is an Outcome whose error text names the step that failed. Two runners
 * drive it. The real SystemProcessRunner runs the kill found first on PATH, which logs each call
 * to a file. ScriptedRunner replays a queue of results and records each call's arguments. A state
 * reader passed to kill_port supplies what /proc says at each check, and process_state_from_stat
 * and read_proc_state are tested on their own against stat text and a real child.
 */
#include <gtest/gtest.h>

#include "support/stand_in_tools.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "commands/kill_sequence.h"
#include "shell/logic/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plovet::commands::kill_port;
using plovet::commands::ProcessState;
using shell::ChildOutput;
using shell::ProcessRun;

// Gives an empty vector when the file does not exist, because getline fails at once on an unopened
// stream. The pid-range test relies on this.
std::vector<std::string> read_lines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The stand-in's pids are made up: whatever /proc says of them on this machine is no part of
// these tests.
ProcessState cannot_tell(std::uint32_t)
{
    // Unknown leaves the verdict to kill -0 alone, as the Unknown case of the zombie test shows.
    return ProcessState::Unknown;
}

// Runs kill_port against the stand-in `kill` of tests/fixtures/bin, first on PATH. The
// stand-in and the fake sleep write to one log, so the log is the whole course: every run
// of kill with its arguments and every pause with its length, in order.
class KillWithStandIn : public ::testing::Test {
protected:
    // Every run of the PATH kill appends to this log, which course() reads back.
    void SetUp() override { m_tools.set("PLOVET_KILL_LOG", log_file().string()); }

    // The outcome picks how the PATH kill behaves. The pause callback writes to the log instead of
    // waiting, so a full course costs no real time and its pauses still appear in order.
    base::Outcome kill(std::uint32_t pid, const std::string& outcome = "gone-at-once")
    {
        m_tools.set("PLOVET_KILL_OUTCOME", outcome);
        return kill_port(
            pid, m_runner,
            [this](std::chrono::milliseconds pause) {
                // Append mode keeps the kill lines already written between pauses.
                std::ofstream(log_file(), std::ios::app) << "sleep " << pause.count() << "\n";
            },
            cannot_tell);
    }

    fs::path log_file() const { return m_tools.file("course.log"); }
    std::vector<std::string> course() const { return read_lines(log_file()); }

    plovet::testing::StandInTools m_tools{"plovet-kill"};
    // kill_time_limit bounds each single run of kill.
    shell::SystemProcessRunner m_runner{plovet::commands::kill_time_limit};
};

// A gone_after_term course is a check, TERM, one 300 ms pause, and a check that finds nothing.
// full_course adds KILL, a 150 ms pause and a last check.
const std::vector<std::string> gone_after_term = {"-0 4242", "-TERM 4242", "sleep 300", "-0 4242"};
const std::vector<std::string> full_course = {"-0 4242", "-TERM 4242", "sleep 300", "-0 4242",
                                              "-KILL 4242", "sleep 150", "-0 4242"};

TEST_F(KillWithStandIn, each_behaviour_of_the_process_gives_its_course_and_answer)
{
    struct Case {
        std::string outcome;
        std::string error;  // empty: the command succeeds
        std::vector<std::string> course;
    };
    // survives-kill walks the whole course and still fails, while not-running stops after the
    // first check. A refusal without a message gets a fixed text for that step.
    const Case cases[] = {
        {"gone-at-once", "", gone_after_term},
        {"ignores-term", "", full_course},
        {"survives-kill", "Process 4242 is still running.", full_course},
        {"not-running", "Process 4242 is no longer running.", {"-0 4242"}},
        {"term-refused-with-message", "Could not terminate process 4242: kill: (4242) - Operation not permitted",
         {"-0 4242", "-TERM 4242"}},
        {"term-refused-silently",
         "Could not terminate process 4242: Permission denied or process cannot be terminated.",
         {"-0 4242", "-TERM 4242"}},
        {"term-refused-invalid-utf8", "Could not terminate process 4242: kill: \xEF\xBF\xBD refused",
         {"-0 4242", "-TERM 4242"}},
        // A run that ends by a signal is unsuccessful even though it gave no exit code.
        {"term-run-killed", "Could not terminate process 4242: kill: about to end by a signal",
         {"-0 4242", "-TERM 4242"}},
        // One that a signal ends without a word says so instead of passing for a refusal.
        {"term-run-killed-silently", "Could not terminate process 4242: kill was ended by signal 15",
         {"-0 4242", "-TERM 4242"}},
        {"kill-run-killed-silently", "Could not force kill process 4242: kill was ended by signal 9",
         {"-0 4242", "-TERM 4242", "sleep 300", "-0 4242", "-KILL 4242"}},
        {"kill-refused-with-message", "Could not force kill process 4242: kill: (4242) - Operation not permitted",
         {"-0 4242", "-TERM 4242", "sleep 300", "-0 4242", "-KILL 4242"}},
        {"kill-refused-silently", "Could not force kill process 4242: Permission denied.",
         {"-0 4242", "-TERM 4242", "sleep 300", "-0 4242", "-KILL 4242"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Removing the log makes each case's course hold only its own runs.
        fs::remove(log_file());
        base::Outcome result = kill(4242, c.outcome);
        // On success the error text is expected to be empty.
        EXPECT_EQ(result.ok(), c.error.empty());
        EXPECT_EQ(result.error().text, c.error);
        EXPECT_EQ(course(), c.course);
    }
}

TEST_F(KillWithStandIn, pids_outside_the_valid_range_are_refused_before_any_run)
{
    // 0 and every value above 2147483647 are rejected, before any kill runs.
    for (std::uint32_t pid : {0u, 2147483648u, 4294967295u}) {
        base::Outcome result = kill(pid);
        ASSERT_FALSE(result.ok()) << pid;
        EXPECT_EQ(result.error().text, "Invalid process ID.");
    }
    // No log file means that kill never ran.
    EXPECT_FALSE(fs::exists(log_file()));

    // The largest valid pid goes through, as plain decimal text.
    base::Outcome result = kill(2147483647, "not-running");
    EXPECT_EQ(result.error().text, "Process 2147483647 is no longer running.");
    EXPECT_EQ(course(), (std::vector<std::string>{"-0 2147483647"}));
}

// Checks inherit stdout, so the echo of each kill -0 reaches the captured output. A gone-at-once
// course has two checks, hence two lines. The TERM run's echo is captured by the runner and never
// appears.
TEST_F(KillWithStandIn, checks_write_to_the_program_output_while_signal_runs_are_captured)
{
    m_tools.set("PLOVET_KILL_ECHO", "1");
    testing::internal::CaptureStdout();
    base::Outcome result = kill(4242, "gone-at-once");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(output, "stand-in kill checked 4242\nstand-in kill checked 4242\n");
}

TEST_F(KillWithStandIn, without_kill_on_the_path_the_first_check_cannot_run)
{
    // With kill not found on PATH the first check cannot start, and the error carries the system's
    // text for that.
    m_tools.hide_the_tools();
    base::Outcome result = kill(4242);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, "Could not check process 4242: No such file or directory");
}

TEST_F(KillWithStandIn, a_kill_that_never_ends_is_answered_at_its_time_limit)
{
    m_tools.set("PLOVET_KILL_OUTCOME", "hangs");
    shell::SystemProcessRunner quick(300ms);
    auto started = std::chrono::steady_clock::now();
    // A no-op pause means only the runner's 300 ms limit can account for the time taken.
    base::Outcome result = kill_port(4242, quick, [](std::chrono::milliseconds) {}, cannot_tell);
    // The stand-in sleeps for 1000 s: an answer well before that came from the limit.
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 100s);
    EXPECT_EQ(result.error().text, "Could not check process 4242: kill did not finish within 300 ms");
}

TEST_F(KillWithStandIn, a_kill_that_hangs_is_ended_with_everything_it_started)
{
    const fs::path pids_file = m_tools.file("pids");
    m_tools.set("PLOVET_KILL_PIDS", pids_file.string());
    // In this outcome the PATH kill writes its own pid and its child's pid to pids_file, then
    // hangs.
    m_tools.set("PLOVET_KILL_OUTCOME", "hangs-with-child");
    shell::SystemProcessRunner quick(300ms);
    base::Outcome result = kill_port(4242, quick, [](std::chrono::milliseconds) {}, cannot_tell);
    EXPECT_EQ(result.error().text, "Could not check process 4242: kill did not finish within 300 ms");

    const std::vector<std::uint32_t> pids = plovet::testing::read_pids(pids_file);
    ASSERT_EQ(pids.size(), 2u);
    // The stand-in itself is reaped; its child, whoever reaps it now, runs no more.
    EXPECT_EQ(plovet::commands::read_proc_state(pids[0]), ProcessState::Absent);
    EXPECT_TRUE(plovet::testing::eventually_ended(pids[1]));
}

// A runner that answers from a script of results, for the runs a real `kill` cannot be made
// to fail to start halfway through a course.
class ScriptedRunner final : public shell::ProcessRunner {
public:
    // One call as the runner saw it: the arguments and whether output was inherited or captured.
    struct Run {
        std::vector<std::string> args;
        ChildOutput output;
    };

    explicit ScriptedRunner(std::deque<base::Result<ProcessRun>> answers) : m_answers(std::move(answers)) {}

    // Checks that the program is kill, records the call, then pops the next scripted answer. Once
    // the queue is empty it answers an error, so an unplanned run shows up in both the result and
    // runs.size().
    base::Result<ProcessRun> run(const std::string& program, const std::vector<std::string>& args,
                                 ChildOutput output) override
    {
        EXPECT_EQ(program, "kill");
        runs.push_back({args, output});
        if (m_answers.empty())
            return base::Error{"unexpected run"};
        auto answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }

    std::vector<Run> runs;

private:
    std::deque<base::Result<ProcessRun>> m_answers;
};

// A run that exited with the given code. For kill -0, exit 0 means the process was found.
ProcessRun exited(int code)
{
    ProcessRun run;
    run.exit_code = code;
    return run;
}

// Every run before the refused one succeeds; the refused one cannot start.
TEST(KillSequence, runs_that_cannot_start_after_the_first_check)
{
    const base::Error refused{"Resource temporarily unavailable"};
    struct Case {
        std::string name;
        std::deque<base::Result<ProcessRun>> answers;
        std::string error;  // empty: the command succeeds
        std::size_t runs;
    };
    // A later check that cannot start counts as the process being gone, so those cases succeed. A
    // signal run that cannot start fails and names its signal. For example, in "second check
    // counts as gone" the check and TERM succeed, the second check fails to start, and the result
    // is success after 3 runs.
    Case cases[] = {
        {"termination request", {exited(0), refused}, "Could not send SIGTERM to process 77: Resource temporarily unavailable", 2},
        {"second check counts as gone", {exited(0), exited(0), refused}, "", 3},
        {"forced end", {exited(0), exited(0), exited(0), refused},
         "Could not send SIGKILL to process 77: Resource temporarily unavailable", 4},
        {"last check counts as gone", {exited(0), exited(0), exited(0), exited(0), refused}, "", 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRunner runner(std::move(c.answers));
        std::vector<long> pauses;
        base::Outcome result =
            kill_port(77, runner, [&](std::chrono::milliseconds ms) { pauses.push_back(ms.count()); }, cannot_tell);
        EXPECT_EQ(result.ok(), c.error.empty());
        EXPECT_EQ(result.error().text, c.error);
        EXPECT_EQ(runner.runs.size(), c.runs);
    }
}

TEST(KillSequence, checks_are_inherited_and_signals_captured_with_the_pid_as_its_own_argument)
{
    // Every check finds the process, so the course runs all five steps and ends with "still
    // running".
    ScriptedRunner runner({exited(0), exited(0), exited(0), exited(0), exited(0)});
    std::vector<long> pauses;
    base::Outcome result =
        kill_port(31337, runner, [&](std::chrono::milliseconds ms) { pauses.push_back(ms.count()); }, cannot_tell);
    EXPECT_EQ(result.error().text, "Process 31337 is still running.");
    const std::vector<std::pair<std::vector<std::string>, ChildOutput>> expected = {
        {{"-0", "31337"}, ChildOutput::Inherit},    {{"-TERM", "31337"}, ChildOutput::Capture},
        {{"-0", "31337"}, ChildOutput::Inherit},    {{"-KILL", "31337"}, ChildOutput::Capture},
        {{"-0", "31337"}, ChildOutput::Inherit},
    };
    ASSERT_EQ(runner.runs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(runner.runs[i].args, expected[i].first) << i;
        EXPECT_EQ(runner.runs[i].output, expected[i].second) << i;
    }
    // One pause after TERM and one after KILL, in that order.
    EXPECT_EQ(pauses, (std::vector<long>{300, 150}));
}

TEST(KillSequence, a_process_that_proc_shows_as_a_zombie_is_gone_in_every_check)
{
    // kill -0 succeeds at every check here, as it does for a zombie; the states are what /proc
    // answers at each check in turn.
    struct Case {
        std::string name;
        std::vector<ProcessState> states;
        std::deque<base::Result<ProcessRun>> answers;
        std::string error;  // empty: the command succeeds
        std::size_t runs;
    };
    // Five found answers, enough for a full course.
    const auto all_found = [] { return std::deque<base::Result<ProcessRun>>(5, exited(0)); };
    // Only Zombie overrides a successful kill -0. Absent with a found kill -0 still reads as
    // running. A zombie seen after TERM ends with success after 3 runs.
    Case cases[] = {
        {"a live process", {ProcessState::Live}, all_found(), "Process 77 is still running.", 5},
        {"a zombie at the first check", {ProcessState::Zombie}, all_found(), "Process 77 is no longer running.", 1},
        {"a zombie after the termination request", {ProcessState::Live, ProcessState::Zombie}, all_found(), "", 3},
        {"a zombie after the forced end", {ProcessState::Live, ProcessState::Live, ProcessState::Zombie},
         all_found(), "", 5},
        {"an absent pid, which kill -0 does not find", {ProcessState::Absent}, {exited(1)},
         "Process 77 is no longer running.", 1},
        // /proc of another pid namespace, or hiding the process: kill -0 decides alone.
        {"a pid /proc cannot tell about", {ProcessState::Unknown}, all_found(), "Process 77 is still running.", 5},
        {"a pid /proc has no entry for", {ProcessState::Absent}, all_found(), "Process 77 is still running.", 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRunner runner(std::move(c.answers));
        std::size_t reads = 0;
        auto read_state = [&](std::uint32_t pid) {
            EXPECT_EQ(pid, 77u);
            // Once the listed states run out, the last one repeats. Every case must list at least
            // one state, or the index underflows.
            ProcessState state = c.states[std::min(reads, c.states.size() - 1)];
            ++reads;
            return state;
        };
        base::Outcome result = kill_port(77, runner, [](std::chrono::milliseconds) {}, read_state);
        EXPECT_EQ(result.ok(), c.error.empty());
        EXPECT_EQ(result.error().text, c.error);
        EXPECT_EQ(runner.runs.size(), c.runs);
    }
}

TEST(ProcessStateFromStat, reads_the_field_after_the_last_parenthesis)
{
    using plovet::commands::process_state_from_stat;
    struct Case {
        std::string stat;
        ProcessState expected;
    };
    // The state is the one character after the last ')' and a space, and it needs a '(' before
    // that ')'. In "(a) Z) S" the last ')' follows Z, so the state read is S and the result is
    // Live. "(python3)Z" has no space, "ZZ" is two characters and "7" is no known state, so each
    // gives Unknown.
    const Case cases[] = {
        {"4242 (python3) S 1 4242 4242 0 -1 4194560\n", ProcessState::Live},
        {"4242 (python3) R 1 4242", ProcessState::Live},
        {"4242 (python3) Z 1 4242 4242 0 -1\n", ProcessState::Zombie},
        {"4242 (python3) X 1", ProcessState::Zombie},
        {"4242 (my server) Z 1", ProcessState::Zombie},
        {"4242 (a) Z) S 1", ProcessState::Live},   // the name is "a) Z"
        {"4242 ((x) (y)) Z 1", ProcessState::Zombie},
        {"4242 (sh) Z", ProcessState::Zombie},
        {"", ProcessState::Unknown},
        {"4242 python3 Z 1", ProcessState::Unknown},
        {"4242 (python3)", ProcessState::Unknown},
        {"4242 (python3) ", ProcessState::Unknown},
        {"4242 (python3)Z 1", ProcessState::Unknown},
        {"4242 (python3) ZZ 1", ProcessState::Unknown},
        {"4242 (python3) 7 1", ProcessState::Unknown},
        {"4242 ) Z (", ProcessState::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(process_state_from_stat(c.stat), c.expected) << c.stat;
}

TEST(ProcessStateFromStat, proc_shows_a_child_live_then_a_zombie_until_reaped_then_absent)
{
    using plovet::commands::read_proc_state;
    EXPECT_EQ(read_proc_state(std::uint32_t(::getpid())), ProcessState::Live);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the parent's exit handlers or test framework
    // teardown.
    if (child == 0)
        ::_exit(0);
    // The child turns into a zombie on its own schedule, so the loop polls for up to 60 s.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (read_proc_state(std::uint32_t(child)) != ProcessState::Zombie && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(read_proc_state(std::uint32_t(child)), ProcessState::Zombie);
    // Reaping removes the /proc entry, so the next read gives Absent.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(read_proc_state(std::uint32_t(child)), ProcessState::Absent);
}

}  // namespace
