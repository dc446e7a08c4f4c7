/*
 * Tests the reading of lsof listings and the run of list_ports. parse_port_listing turns lsof text
 * into PortEntry rows of port, pid, process and address, and port_entries_json writes those rows
 * as JSON. The fixture runs list_ports through a SystemProcessRunner against the lsof of the
 * fixture tools, found first on PATH. That lsof reads its output, error text, exit status and hang
 * behaviour from PLOVET_LSOF_* variables, and it logs the arguments it was given. The final tests
 * check error reporting, a missing lsof, full pipes and the time limit.
 */
#include <gtest/gtest.h>

#include "support/stand_in_tools.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <chrono>

#include "commands/kill_sequence.h"
#include "commands/port_listing.h"
#include "shell/logic/process.h"

namespace {

namespace fs = std::filesystem;
using plovet::commands::PortEntry;
using plovet::commands::parse_port_listing;

// The first line is dropped whatever it contains, so its exact text is never parsed.
const std::string header = "COMMAND   PID USER   FD   TYPE DEVICE SIZE/OFF NODE NAME\n";

// One listing line with the given first, second and ninth fields.
std::string line(const std::string& command, const std::string& pid, const std::string& name)
{
    // Field one is the command, field two the pid and field nine the address; "(LISTEN)" follows
    // as a tenth field that is never read.
    return command + " " + pid + " root 3u IPv4 108263 0t0 TCP " + name + " (LISTEN)\n";
}

std::string read_fixture(const std::string& name)
{
    // Read in binary mode, so CR bytes and invalid UTF-8 reach the parser exactly as they are
    // stored; a missing file yields an empty listing.
    std::ifstream in(std::string(PLOVET_FIXTURES) + "/lsof/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(PortListing, reads_fields_one_two_and_nine_of_each_line_after_the_header)
{
    struct Case {
        std::string name;
        std::string listing;
        std::vector<PortEntry> expected;
    };
    // The pid must be a decimal u32 with at most one leading plus, and the port, taken after the
    // last colon of field nine, must fit in a u16; a line that fails either check is skipped. Rows
    // are stably sorted by port. Then a row equal to its neighbour in port, pid and address is
    // dropped, keeping the first.
    const Case cases[] = {
        {"no output", "", {}},
        {"only the header", header, {}},
        {"the header is dropped whatever it holds", line("a", "1", "*:80"), {}},
        {"ordinary IPv4", header + line("nginx", "12", "127.0.0.1:8080"), {{8080, 12, "nginx", "127.0.0.1:8080"}}},
        {"IPv6: the last colon counts", header + line("node", "7", "[::1]:8080"), {{8080, 7, "node", "[::1]:8080"}}},
        {"any address", header + line("sshd", "1", "*:22"), {{22, 1, "sshd", "*:22"}}},
        {"eight fields are too few", header + "a 1 root 3u IPv4 1 0t0 *:80\n", {}},
        {"fields after the ninth are not read", header + "a 1 u 3u IPv4 1 0t0 TCP *:80 x y z\n",
         {{80, 1, "a", "*:80"}}},
        {"leading and trailing white space give no field", header + "  \t a 1 u 3u IPv4 1 0t0 TCP *:80 \t\n",
         {{80, 1, "a", "*:80"}}},
        {"Unicode white space separates fields",
         header + "a\u00A01\u3000u\u20283u\u2009IPv4\u00851\u205F0t0\u1680TCP\u202F\x0B\r\x0C*:80\u2029\n", {{80, 1, "a", "*:80"}}},
        {"a zero-width space is not white space", header + "a\u200B 1 u 3u IPv4 1 0t0 TCP *:80\n",
         {{80, 1, "a\u200B", "*:80"}}},
        {"pid with a plus", header + line("a", "+123", "*:80"), {{80, 123, "a", "*:80"}}},
        {"largest pid", header + line("a", "4294967295", "*:80"), {{80, 4294967295u, "a", "*:80"}}},
        {"pid with a minus", header + line("a", "-1", "*:80"), {}},
        {"pid with a letter", header + line("a", "12a", "*:80"), {}},
        {"pid above u32", header + line("a", "4294967296", "*:80"), {}},
        {"pid a lone plus", header + line("a", "+", "*:80"), {}},
        {"pid with two plus signs", header + line("a", "++1", "*:80"), {}},
        {"pid in full-width digits", header + line("a", "\uFF11", "*:80"), {}},
        {"largest port", header + line("a", "1", "*:65535"), {{65535, 1, "a", "*:65535"}}},
        {"port above u16", header + line("a", "1", "*:65536"), {}},
        {"address ends in its colon", header + line("a", "1", "127.0.0.1:"), {}},
        {"address without colon", header + line("a", "1", "localhost"), {}},
        {"port with a plus", header + line("a", "1", "*:+80"), {{80, 1, "a", "*:+80"}}},
        {"(LISTEN) glued to the port", header + "a 1 u 3u IPv4 1 0t0 TCP 127.0.0.1:8080(LISTEN)(LISTEN)\n",
         {{8080, 1, "a", "127.0.0.1:8080"}}},
        {"a ninth field of only (LISTEN) has no colon", header + "a 1 u 3u IPv4 1 0t0 TCP (LISTEN)\n", {}},
        {"a blank in the command name shifts the pid", header + line("Google Chrome", "99", "*:80"), {}},
        {"CR LF line ends", header + "a 1 u 3u IPv4 1 0t0 TCP *:80\r\nb 2 u 3u IPv4 1 0t0 TCP *:81\r\n",
         {{80, 1, "a", "*:80"}, {81, 2, "b", "*:81"}}},
        {"a last line without line feed", header + "a 1 u 3u IPv4 1 0t0 TCP *:80", {{80, 1, "a", "*:80"}}},
        {"invalid UTF-8 becomes U+FFFD", header + line("caf\xE9", "5", "*:80"), {{80, 5, "caf\uFFFD", "*:80"}}},
        {"stable sort by port",
         header + line("a", "1", "*:8080") + line("b", "2", "*:22") + line("c", "3", "*:3000") +
             line("d", "4", "[::]:22"),
         {{22, 2, "b", "*:22"}, {22, 4, "d", "[::]:22"}, {3000, 3, "c", "*:3000"}, {8080, 1, "a", "*:8080"}}},
        {"adjacent duplicates keep the first; the process is not compared",
         header + line("first", "1", "*:80") + line("second", "1", "*:80"), {{80, 1, "first", "*:80"}}},
        {"the same address for two pids stays twice, in listing order",
         header + line("a", "2", "*:80") + line("b", "1", "*:80"), {{80, 2, "a", "*:80"}, {80, 1, "b", "*:80"}}},
        {"only neighbours are compared",
         header + line("a", "1", "*:80") + line("b", "2", "*:80") + line("c", "1", "*:80"),
         {{80, 1, "a", "*:80"}, {80, 2, "b", "*:80"}, {80, 1, "c", "*:80"}}},
        {"duplicates meet after sorting",
         header + line("a", "1", "*:80") + line("b", "2", "*:81") + line("c", "1", "*:80"), {{80, 1, "a", "*:80"}, {81, 2, "b", "*:81"}}},
    };
    // E.g. in "duplicates meet after sorting", the two pid-1 rows on *:80 become neighbours once
    // *:81 sorts after them, and so the second is dropped.
    for (const auto& c : cases)
        EXPECT_EQ(parse_port_listing(c.listing), c.expected) << c.name;
}

TEST(PortListing, a_long_listing_keeps_listing_order_within_each_port)
{
    // Long enough that an unstable sort would reorder equal ports.
    std::string listing = header;
    // Ports cycle 9000, 8999, 8998 as i%3 runs 0, 1, 2, and pids rise with i, so within one port
    // the listing order equals pid order.
    for (int i = 0; i < 60; ++i)
        listing += line("p", std::to_string(i + 1), "10.0.0." + std::to_string(i) + ":" + std::to_string(9000 - i % 3));
    std::vector<PortEntry> entries = parse_port_listing(listing);
    ASSERT_EQ(entries.size(), 60u);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const auto& before = entries[i - 1];
        const auto& after = entries[i];
        EXPECT_TRUE(before.port < after.port || (before.port == after.port && before.pid < after.pid)) << i;
    }
}

TEST(PortListing, a_captured_listing_of_this_machine)
{
    // Listeners on 127.0.0.1, [::1], 0.0.0.0 and [::], and one socket held through two file
    // descriptors by a process and its forked child (lsof shows a blank as \x20).
    const std::vector<PortEntry> expected = {
        {22, 4752, "python3", "*:22"},
        {3000, 4749, "python3", "*:3000"},
        {15432, 5232, "python3", "127.0.0.1:15432"},
        {15432, 5245, "my\\x20srv", "127.0.0.1:15432"},
        {18080, 4744, "python3", "127.0.0.1:18080"},
        {18081, 4746, "python3", "[::1]:18081"},
    };
    // Port 15432 appears twice because the two rows differ in pid; only rows whose pid is also
    // equal are dropped.
    EXPECT_EQ(parse_port_listing(read_fixture("listeners.txt")), expected);
}

TEST(PortListing, a_listing_with_a_blank_and_invalid_bytes_in_command_names)
{
    // A real blank shifts the pid column (the line is skipped); the invalid bytes become
    // U+FFFD; one line ends in CR LF and the last has no line feed.
    const std::vector<PortEntry> expected = {
        {22, 4752, "python3", "*:22"},
        {18080, 4744, "caf\uFFFD\uFFFD", "127.0.0.1:18080"},
    };
    EXPECT_EQ(parse_port_listing(read_fixture("hand_edited_names.txt")), expected);
}

TEST(PortListing, writes_compact_json_with_keys_in_order)
{
    // Keys come in the order port, pid, process, address, with no blanks. Quotes and backslashes
    // are escaped, while é is written as it is.
    EXPECT_EQ(plovet::commands::port_entries_json({}), "[]");
    EXPECT_EQ(plovet::commands::port_entries_json(
                  {{22, 1, "sshd", "*:22"}, {8080, 4294967295u, "a \"q\" \\ \u00E9", "[::1]:8080"}}),
              R"([{"port":22,"pid":1,"process":"sshd","address":"*:22"},)"
              R"({"port":8080,"pid":4294967295,"process":"a \"q\" \\ )" "\u00E9" R"(","address":"[::1]:8080"}])");
}

// list_ports run for real against the stand-in `lsof` of tests/fixtures/bin, first on PATH;
// what it writes and how it ends come from PLOVET_LSOF_* variables.
class ListPortsWithStandIn : public ::testing::Test {
protected:
    // The lsof writes the arguments it receives into this log.
    void SetUp() override { m_tools.set("PLOVET_LSOF_LOG", m_tools.file("lsof.log").string()); }

    // Writes the output and error text to files, points the lsof at them with the exit status, and
    // runs list_ports with the fixture's runner.
    base::Result<std::vector<PortEntry>> list(const std::string& stdout_text, const std::string& stderr_text,
                                             const std::string& status)
    {
        m_tools.set("PLOVET_LSOF_STDOUT", write_file("stdout", stdout_text));
        m_tools.set("PLOVET_LSOF_STDERR", write_file("stderr", stderr_text));
        m_tools.set("PLOVET_LSOF_STATUS", status);
        return plovet::commands::list_ports(m_runner);
    }

    std::string write_file(const std::string& name, const std::string& bytes)
    {
        fs::path file = m_tools.file(name);
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

    plovet::testing::StandInTools m_tools{"plovet-lsof"};
    // Limited by lsof_time_limit; the hang test builds its own runner with a limit of 5 s.
    shell::SystemProcessRunner m_runner{plovet::commands::lsof_time_limit};
};

TEST_F(ListPortsWithStandIn, runs_lsof_with_its_three_arguments_and_parses_its_output)
{
    // With status 0, a warning on standard error does not turn the result into a failure.
    auto result = list(header + line("sshd", "1", "*:22"), "lsof: WARNING: can't stat() fuse file system\n", "0");
    ASSERT_TRUE(result.ok()) << result.error().text;  // standard error is ignored on success
    EXPECT_EQ(result.value(), (std::vector<PortEntry>{{22, 1, "sshd", "*:22"}}));
    // The first line of the log holds the arguments lsof was given.
    std::ifstream log(m_tools.file("lsof.log"));
    std::string args;
    std::getline(log, args);
    EXPECT_EQ(args, "-nP -iTCP -sTCP:LISTEN");
}

TEST_F(ListPortsWithStandIn, failures_answer_with_the_trimmed_standard_error)
{
    struct Case {
        std::string name;
        std::string stdout_text;
        std::string stderr_text;
        std::string status;
        std::string error;
    };
    const std::string usage = read_fixture("unknown_state_error.txt");
    // On a failure the error is the standard error trimmed of white space, Unicode white space
    // included, with invalid bytes turned into U+FFFD; standard output is ignored. An empty text
    // stays empty for an exit status, but after a signal it becomes a message with the signal
    // number. " \n" counts as empty.
    const Case cases[] = {
        {"usage error", "", usage, "1", usage.substr(0, usage.size() - 1)},
        {"entries on stdout are not used", header + line("a", "1", "*:80"), "\u2003 broken \xFF\n", "1",
         "broken \uFFFD"},
        {"a silent failure with output", header + line("a", "1", "*:80"), "", "1", ""},
        {"a silent failure with another status", "", "", "2", ""},
        {"an end by a signal", "", "lsof: terminated\n", "signal", "lsof: terminated"},
        // A silent end by a signal names the tool and the signal.
        {"a silent end by SIGTERM", header + line("a", "1", "*:80"), "", "signal",
         "Could not execute lsof: lsof was ended by signal 15"},
        {"a silent end by SIGKILL", "", " \n", "signal-kill", "Could not execute lsof: lsof was ended by signal 9"},
    };
    for (const auto& c : cases) {
        auto result = list(c.stdout_text, c.stderr_text, c.status);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().text, c.error) << c.name;
    }
}

TEST_F(ListPortsWithStandIn, status_one_with_no_output_at_all_means_nothing_listens)
{
    // What lsof does on this machine when no TCP socket listens.
    auto result = list("", "", "1");
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_TRUE(result.value().empty());
}

TEST_F(ListPortsWithStandIn, lsof_missing_from_the_path)
{
    // Without the lsof on PATH it cannot be started, and the error carries the system's message.
    m_tools.hide_the_tools();
    auto result = plovet::commands::list_ports(m_runner);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, "Could not execute lsof: No such file or directory");
}

TEST_F(ListPortsWithStandIn, a_full_error_pipe_does_not_stall_the_output_pipe)
{
    // The stand-in writes all of its standard error before any output: a reader that
    // drained only standard output first would wait forever on a full pipe.
    std::string listing = header;
    // About 5000 lines of output and 1 MiB (1 << 20 bytes) of error text: both pipes must be
    // drained together for the run to end.
    for (int i = 0; i < 5000; ++i)
        listing += line("server", std::to_string(i + 1), "*:" + std::to_string(i + 1));
    auto result = list(listing, std::string(1 << 20, 'e'), "0");
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result.value().size(), 5000u);
}

using plovet::testing::eventually_ended;
using plovet::testing::read_pids;

TEST_F(ListPortsWithStandIn, an_lsof_that_never_ends_is_ended_with_its_helpers_and_reaped_at_the_time_limit)
{
    using namespace std::chrono_literals;
    using plovet::commands::ProcessState;
    using plovet::commands::read_proc_state;
    // The lsof writes its own pid and then its helper's pid into this file.
    const fs::path pids_file = m_tools.file("pids");
    m_tools.set("PLOVET_LSOF_PIDS", pids_file.string());
    // One that ends on SIGTERM, and one that ignores it and needs SIGKILL. The limit is long
    // enough for the stand-in to start its helper and write both pids on a busy machine
    // before it is ended; what is under test is what happens at the limit, not its length.
    for (const char* hang : {"forever", "ignore-term"}) {
        SCOPED_TRACE(hang);
        fs::remove(pids_file);
        m_tools.set("PLOVET_LSOF_HANG", hang);
        // The error text names this limit in seconds.
        shell::SystemProcessRunner runner(5s);
        const auto started = std::chrono::steady_clock::now();
        auto result = plovet::commands::list_ports(runner);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text, "Could not execute lsof: lsof did not finish within 5 s");
        EXPECT_GE(std::chrono::steady_clock::now() - started, 5s);  // not ended before its limit

        // The first pid is lsof and the second is its helper; Absent means not even a zombie entry
        // is left.
        const std::vector<std::uint32_t> pids = read_pids(pids_file);
        ASSERT_EQ(pids.size(), 2u);
        // lsof itself is reaped: no entry is left, not even a zombie.
        EXPECT_EQ(read_proc_state(pids[0]), ProcessState::Absent);
        // Its helper went with it (whoever reaps it now, it runs no more).
        EXPECT_TRUE(eventually_ended(pids[1]));
    }
}

}  // namespace
