// The page-call path from the raw message a page posts to its one reply: the message is read
// as the bridge reads it (read_page_message), then goes through the launch-key and permission checks and the
// program's dispatcher, on the in-memory platform. The programs the commands run are played
// by a runner that checks every pid handed to `kill`.
//
// Input: the message's JSON text, then optionally a NUL byte and the bytes that steer the
// world: the calling window, whether the page is the program's own, each program run's
// outcome and what lsof prints. A "key" of "launch-key" stands for the real launch key,
// which is drawn anew for each application.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "commands/dispatch.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "fuzz/check.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shell/page_request.h"
#include "shell/services/global_shortcut.h"
#include "base/utf8.h"
#include "state/color_picker_state.h"

namespace {

using nlohmann::json;

// The pid a kill_port call asks for, read from the arguments as the page sent them.
std::optional<std::uint64_t> asked_pid(const json& args)
{
    if (!args.is_object())
        return std::nullopt;
    auto it = args.find("pid");
    if (it == args.end() || !it->is_number_integer())
        return std::nullopt;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    return it->get<std::int64_t>() < 0 ? std::nullopt : std::optional<std::uint64_t>(it->get<std::uint64_t>());
}

// "1".."2147483647" in plain decimal, as kill(1) must be given it.
std::optional<std::uint64_t> pid_argument(const std::string& text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text[0] == '0' || value < 1 || value > 2147483647)
        return std::nullopt;
    return value;
}

class RecordingRunner final : public shell::ProcessRunner {
public:
    RecordingRunner(FuzzedDataProvider& world, std::optional<std::uint64_t> asked)
        : m_world(world), m_asked(asked), m_lsof_stdout(world.ConsumeRandomLengthString(4096))
    {
    }

    base::Result<shell::ProcessRun> run(const std::string& program, const std::vector<std::string>& args,
                                        shell::ChildOutput output) override
    {
        if (program == "kill") {
            fuzz_check(args.size() == 2, "kill run with other than a signal and a pid");
            auto pid = pid_argument(args[1]);
            fuzz_check(pid.has_value(), "kill given a pid outside 1..2147483647");
            fuzz_check(m_asked && *pid == *m_asked, "kill given a pid the page did not ask for");
            ++kill_runs;
        } else {
            fuzz_check(program == "lsof", "a command ran a program other than kill or lsof");
        }
        shell::ProcessRun run;
        switch (m_world.ConsumeIntegralInRange(0, 4)) {
        case 0:
            if (program == "lsof" && output == shell::ChildOutput::Capture)
                run.stdout_bytes = m_lsof_stdout;
            break;
        case 1:
            run.exit_code = 1;
            break;
        case 2:
            run.exit_code = m_world.ConsumeIntegral<std::uint8_t>();
            if (output == shell::ChildOutput::Capture)
                run.stderr_bytes = m_world.ConsumeRandomLengthString(256);
            break;
        case 3:
            run.end = shell::ProcessRun::End::Signalled;
            run.signal = 9;
            break;
        default:
            return base::Error{"No such file or directory"};
        }
        return run;
    }

    int kill_runs = 0;

private:
    FuzzedDataProvider& m_world;
    std::optional<std::uint64_t> m_asked;
    std::string m_lsof_stdout;
};

const shell::AppConfig& app_config()
{
    static const shell::AppConfig config =
        plovet::config::build_app_config(plovet::config::compiled_assets());
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view message = input.substr(0, split);
    const std::string_view steering = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    FuzzedDataProvider world(reinterpret_cast<const std::uint8_t*>(steering.data()), steering.size());

    // A message the bridge cannot read is refused with one error before any call exists.
    base::Result<shell::PageRequest> read = shell::parse_page_request(message);
    if (!read.ok()) {
        fuzz_check(base::is_valid_utf8(read.error().text), "a refusal that is not UTF-8");
        return 0;
    }
    shell::PageRequest& request = read.value();

    const auto& config = app_config();
    const std::size_t window = config.windows.size() - 1 - world.ConsumeIntegralInRange<std::size_t>(0, config.windows.size() - 1);
    const bool own_page = !world.ConsumeBool();
    RecordingRunner runner(world, asked_pid(request.args));

    shell::AppBuilder builder;
    builder.add_app_state(std::make_shared<plovet::ColorPickerState>());
    builder.add_app_state(std::make_shared<plovet::commands::CommandEnvironment>(
        plovet::commands::CommandEnvironment{runner, runner, [](std::chrono::milliseconds) {}}));
    builder.add_service(shell::GlobalShortcutService::create());
    builder.set_command_handler(plovet::commands::dispatch_command);
    shell::MemoryPlatform platform;
    shell::App app(std::move(builder), config, platform);
    fuzz_check(platform.open(config, app.launch_key(), app).ok(), "the memory platform did not open");
    app.start();
    if (request.key == "launch-key")
        request.key = app.launch_key();

    int replies = 0;
    shell::CommandCall call(request.name, std::move(request.args), config.windows[window].label, [&](shell::CommandReply reply) {
        ++replies;
        if (reply.ok)
            fuzz_check(!json::parse(reply.body, nullptr, false).is_discarded(), "a reply that is not JSON");
        else
            fuzz_check(base::is_valid_utf8(reply.body), "an error text that is not UTF-8");
    });
    app.page_call(window, request.key, own_page, call);
    fuzz_check(replies == 1, "a call answered other than exactly once");
    fuzz_check(runner.kill_runs <= 5, "more than five kill runs for one call");
    return 0;
}
