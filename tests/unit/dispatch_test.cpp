#include <gtest/gtest.h>

#include "support/stand_in_tools.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/kill_sequence.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shell/services/global_shortcut.h"
#include "shortcuts/shortcuts.h"
#include "state/color_picker_state.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::CommandReply;
using shell::MemoryPlatform;

// The program's command handler in an application on the memory platform, as run()
// assembles it, with the stand-in `kill` and `lsof` first on PATH. Both stand-ins log every
// run, so a test can tell that a command started no external program.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tools.set("PLOVET_KILL_LOG", kill_log().string());
        m_tools.set("PLOVET_KILL_OUTCOME", "not-running");
        m_tools.set("PLOVET_LSOF_LOG", lsof_log().string());
        m_tools.set("PLOVET_LSOF_STDOUT", "");
        m_tools.set("PLOVET_LSOF_STDERR", "");
        m_tools.set("PLOVET_LSOF_STATUS", "0");
    }

    // Runs `step` inside the event loop with a function that sends a page call from the
    // window "kill-port" with the launch key.
    using Send = std::function<CommandReply(const std::string& name, json args)>;
    // Builds the app as run() would and captures the launch key in the setup hook, so each page
    // call carries it. The step then runs in the loop.
    void with_app(std::function<void(Send)> step, std::optional<plovet::PickedColor> color = std::nullopt)
    {
        auto state = std::make_shared<plovet::ColorPickerState>();
        state->color = color;
        shell::AppBuilder builder;
        builder.add_app_state(state);
        m_shortcuts = shell::GlobalShortcutService::create();
        builder.add_service(m_shortcuts);
        builder.set_command_handler(plovet::commands::dispatch_command);
        std::string key;
        // The hook runs before any loop step, so key is set by the time send uses it.
        builder.set_setup_hook([&](shell::App& app) {
            key = app.launch_key();
            return base::Outcome::success();
        });
        auto platform = std::make_unique<MemoryPlatform>();
        // The step and send capture locals by reference. This only works because run_event_loop
        // finishes before with_app returns.
        platform->loop_step = [&](MemoryPlatform& memory) {
            step([&](const std::string& name, json args) {
                return memory.send_page_call(3, name, std::move(args), key);
            });
        };
        // Uses the real app config over the compiled assets.
        auto config = plovet::config::build_app_config(plovet::config::compiled_assets());
        auto result = shell::run_event_loop(std::move(builder), std::move(config), std::move(platform));
        ASSERT_TRUE(result.ok());
    }

    fs::path kill_log() const { return m_tools.file("kill.log"); }
    fs::path lsof_log() const { return m_tools.file("lsof.log"); }
    bool anything_ran() const { return fs::exists(kill_log()) || fs::exists(lsof_log()); }

    plovet::testing::StandInTools m_tools{"plovet-dispatch"};
    std::shared_ptr<shell::GlobalShortcutService> m_shortcuts;
};

// Every near miss gets the same "not found" reply and starts nothing.
TEST_F(Dispatch, only_the_exact_names_are_handled)
{
    with_app([&](Send send) {
        for (std::string name : {"list_port", "LIST_PORTS", "list_ports ", " list_ports", "", "kill_porT",
                                 "get_picked_colour", "register_shortcuts", "unregister_shortcutt"}) {
            CommandReply reply = send(name, json::object());
            EXPECT_FALSE(reply.ok) << name;
            EXPECT_EQ(reply.body, "Command " + name + " not found");
        }
        // A name with a byte after an embedded NUL is a different name, not a prefix match.
        std::string with_nul("kill_port\0x", 11);
        // The name passes through whole, including its NUL, into the reply text.
        EXPECT_EQ(send(with_nul, {{"pid", 1}}).body, "Command " + with_nul + " not found");
    });
    EXPECT_FALSE(anything_ran());
}

// Each reply is the prefix plus a reason. The pid must be an integer from 0 to 4294967295: a float
// such as 12.0 is refused, and so is non-object input.
TEST_F(Dispatch, a_pid_that_is_not_an_unsigned_32_bit_integer_is_refused_before_kill_runs)
{
    const std::string prefix = "invalid args `pid` for command `kill_port`: ";
    // A missing key, a wrongly cased key and an array all give "missing field `pid`".
    const std::pair<json, std::string> cases[] = {
        {json::parse(R"({"pid":"12"})"), R"(invalid type: string "12", expected u32)"},
        {json::parse(R"({"pid":-1})"), "invalid value: integer `-1`, expected u32"},
        {json::parse(R"({"pid":1.5})"), "invalid type: floating point `1.5`, expected u32"},
        {json::parse(R"({"pid":12.0})"), "invalid type: floating point `12.0`, expected u32"},
        {json::parse(R"({"pid":4294967296})"), "invalid value: integer `4294967296`, expected u32"},
        {json::parse(R"({"pid":null})"), "invalid type: null, expected u32"},
        {json::parse(R"({"pid":true})"), "invalid type: boolean `true`, expected u32"},
        {json::parse(R"({"pid":[1]})"), "invalid type: sequence, expected u32"},
        {json::parse(R"({"port":8080})"), "missing field `pid`"},
        {json::parse(R"({"Pid":1})"), "missing field `pid`"},
        {json::parse(R"([1])"), "missing field `pid`"},
    };
    with_app([&](Send send) {
        for (const auto& [args, reason] : cases) {
            CommandReply reply = send("kill_port", args);
            EXPECT_FALSE(reply.ok) << args;
            EXPECT_EQ(reply.body, prefix + reason);
        }
    });
    EXPECT_FALSE(anything_ran());
}

// 0 and 4294967295 pass the type check but are refused before kill runs. Extra fields are ignored.
TEST_F(Dispatch, kill_port_takes_any_u32_pid_and_hands_it_to_the_kill_sequence)
{
    with_app([&](Send send) {
        EXPECT_EQ(send("kill_port", {{"pid", 0}}).body, "Invalid process ID.");
        EXPECT_EQ(send("kill_port", json::parse(R"({"pid":4294967295})")).body, "Invalid process ID.");
        EXPECT_FALSE(anything_ran());
        CommandReply reply = send("kill_port", {{"pid", 4242}, {"other", "ignored"}});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.body, "Process 4242 is no longer running.");
    });
    // The first logged run is the "-0" probe for pid 4242.
    std::ifstream log(kill_log());
    std::string run;
    std::getline(log, run);
    EXPECT_EQ(run, "-0 4242");
}

// The listing has a header line and one row. Whatever arguments are sent, the reply is that one
// row as JSON.
TEST_F(Dispatch, list_ports_reads_no_argument)
{
    std::ofstream(m_tools.file("listing")) << "COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME\n"
                                              "sshd 1 root 3u IPv4 9 0t0 TCP *:22 (LISTEN)\n";
    m_tools.set("PLOVET_LSOF_STDOUT", m_tools.file("listing").string());
    with_app([&](Send send) {
        // An object with unrelated fields and a JSON null give the same result as an empty object.
        for (const json& args : {json::object(), json::parse(R"({"pid":"x","shortcut":[]})"), json(nullptr)}) {
            CommandReply reply = send("list_ports", args);
            EXPECT_TRUE(reply.ok) << args;
            EXPECT_EQ(reply.body, R"([{"port":22,"pid":1,"process":"sshd","address":"*:22"}])") << args;
        }
    });
}

TEST_F(Dispatch, an_lsof_that_never_ends_is_answered_after_ten_seconds_and_leaves_nothing_running)
{
    // The program's own runner, not one made for the test: the page learns of a stuck lsof
    // (as on a dead network mount) only when this limit ends it.
    using namespace std::chrono_literals;
    using plovet::commands::ProcessState;
    using plovet::commands::read_proc_state;
    const fs::path pids_file = m_tools.file("pids");
    // lsof writes its own pid and its helper's pid to this file.
    m_tools.set("PLOVET_LSOF_PIDS", pids_file.string());
    m_tools.set("PLOVET_LSOF_HANG", "forever");
    CommandReply reply;
    std::chrono::steady_clock::duration took{};
    with_app([&](Send send) {
        const auto started = std::chrono::steady_clock::now();
        reply = send("list_ports", json::object());
        took = std::chrono::steady_clock::now() - started;
    });
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "Could not execute lsof: lsof did not finish within 10 s");
    // took is measured inside the loop step, so it covers only the call itself.
    EXPECT_GE(took, 10s);

    // The first pid must already be reaped; the second is given time to end.
    const std::vector<std::uint32_t> pids = plovet::testing::read_pids(pids_file);
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_EQ(read_proc_state(pids[0]), ProcessState::Absent);  // lsof itself is reaped
    EXPECT_TRUE(plovet::testing::eventually_ended(pids[1]));    // and its helper runs no more
}

// Arguments are ignored. Without a colour the reply is JSON null.
TEST_F(Dispatch, get_picked_color_answers_the_state)
{
    with_app([&](Send send) {
        CommandReply reply = send("get_picked_color", {{"hex", "#FFFFFF"}});
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.body, "null");
    });
    // Nothing in the program sets a colour; a set one comes out with its keys in order.
    with_app(
        [&](Send send) {
            // The reply keys come out in the order hex, red, green, blue.
            EXPECT_EQ(send("get_picked_color", json::object()).body,
                      R"({"hex":"#0A84FF","red":10,"green":132,"blue":255})");
        },
        plovet::PickedColor{"#0A84FF", 10, 132, 255});
}

// The real registration prints a line, so stdout is captured to keep it out of the test output.
TEST_F(Dispatch, a_shortcut_that_is_not_a_string_is_refused_before_the_service_is_touched)
{
    const std::uint32_t kill_port_id = plovet::shortcuts::shortcut_for_name("kill-port").value().id;
    with_app([&](Send send) {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(send("register_shortcut", {{"shortcut", "kill-port"}}).ok);
        testing::internal::GetCapturedStdout();
        // A non-string argument is refused, and the shortcut stays registered.
        EXPECT_FALSE(send("unregister_shortcut", {{"shortcut", json::array({"kill-port"})}}).ok);
        EXPECT_TRUE(m_shortcuts->is_registered(kill_port_id));
        for (std::string command : {"register_shortcut", "unregister_shortcut"}) {
            const std::string prefix = "invalid args `shortcut` for command `" + command + "`: ";
            EXPECT_EQ(send(command, {{"shortcut", 5}}).body, prefix + "invalid type: integer `5`, expected a string");
            EXPECT_EQ(send(command, {{"shortcut", json::array()}}).body, prefix + "invalid type: sequence, expected a string");
            EXPECT_EQ(send(command, json::object()).body, prefix + "missing field `shortcut`");
        }
    });
}

// Both calls reply with "null" and print one line each.
TEST_F(Dispatch, shortcuts_are_registered_and_unregistered_by_tool_id)
{
    with_app([&](Send send) {
        testing::internal::CaptureStdout();
        CommandReply registered = send("register_shortcut", {{"shortcut", "kill-port"}});
        std::string registered_line = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(registered.ok) << registered.body;
        EXPECT_EQ(registered.body, "null");
        // Registering prints the tool id.
        EXPECT_EQ(registered_line, "Shortcut registered: kill-port\n");

        testing::internal::CaptureStdout();
        CommandReply unregistered = send("unregister_shortcut", {{"shortcut", "kill-port"}});
        std::string unregistered_line = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(unregistered.ok) << unregistered.body;
        EXPECT_EQ(unregistered.body, "null");
        // Unregistering prints the key combination rather than the tool id.
        EXPECT_EQ(unregistered_line, "Shortcut unregistered: shift+super+KeyP\n");
    });
}

// A name that differs in case or spacing, or is empty, is not a tool id. The reply is "Unknown
// shortcut: " plus the name, and nothing is printed.
TEST_F(Dispatch, a_shortcut_name_that_is_not_a_tool_id_is_unknown_and_prints_nothing)
{
    with_app([&](Send send) {
        for (std::string command : {"register_shortcut", "unregister_shortcut"}) {
            for (std::string name : {"KILL-PORT", "kill-port ", "killport", ""}) {
                testing::internal::CaptureStdout();
                CommandReply reply = send(command, {{"shortcut", name}});
                EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << command << " " << name;
                EXPECT_FALSE(reply.ok);
                EXPECT_EQ(reply.body, "Unknown shortcut: " + name);
            }
        }
    });
}

}  // namespace
