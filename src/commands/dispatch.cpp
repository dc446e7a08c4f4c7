/*
 * Routes five named commands to their handlers and answers each call. dispatch_command maps the
 * name to a Command, reads the call's arguments and responds with null, JSON data or the error
 * text; unknown names return false. The lsof and kill runners come from a CommandEnvironment in
 * the app state when one is managed, else from shared system runners.
 */
#include "commands/dispatch.h"

#include <optional>
#include <string_view>
#include <thread>

#include "commands/kill_sequence.h"
#include "commands/picked_color.h"
#include "commands/port_listing.h"
#include "shell/command_args.h"
#include "shell/logic/process.h"
#include "shortcuts/shortcuts.h"
#include "state/color_picker_state.h"

namespace plovet::commands {

namespace {

enum class Command { KillPort, ListPorts, GetPickedColor, RegisterShortcut, UnregisterShortcut };

// Exact names only: no trimming, no case folding, no prefixes. The length decides which
// name the bytes are compared with.
std::optional<Command> command_named(std::string_view name)
{
    // For example, "list_ports" has 10 bytes, so only case 10 compares it; any other 10-byte name
    // falls through to nullopt.
    switch (name.size()) {
    case 9:
        if (name == "kill_port")
            return Command::KillPort;
        break;
    case 10:
        if (name == "list_ports")
            return Command::ListPorts;
        break;
    case 16:
        if (name == "get_picked_color")
            return Command::GetPickedColor;
        break;
    case 17:
        if (name == "register_shortcut")
            return Command::RegisterShortcut;
        break;
    case 19:
        if (name == "unregister_shortcut")
            return Command::UnregisterShortcut;
        break;
    }
    return std::nullopt;
}

shell::CommandReply reply_of(const base::Outcome& outcome)
{
    return outcome.ok() ? shell::CommandReply::null() : shell::CommandReply::error(outcome.error().text);
}

void sleep_for(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);  // resumes after a signal for the time left
}

const CommandEnvironment& environment_of(const shell::App& app)
{
    // Function-local statics are built once, on first call, and shared by every later call that
    // finds no CommandEnvironment in the app state.
    static shell::SystemProcessRunner lsof(lsof_time_limit);
    static shell::SystemProcessRunner kill(kill_time_limit);
    static const CommandEnvironment system{lsof, kill, sleep_for};
    const auto* own = app.find_app_state<CommandEnvironment>();
    // A managed CommandEnvironment takes precedence over the system runners.
    return own ? *own : system;
}

shell::CommandReply run_kill_port(const CommandEnvironment& environment, shell::CommandCall& call)
{
    auto pid = shell::command_argument<std::uint32_t>(call, "pid");
    if (!pid.ok())
        return shell::CommandReply::error(pid.error().text);
    // The pid must parse as an unsigned 32-bit argument; kill_port then gets the kill runner and
    // the sleep function.
    return reply_of(kill_port(pid.value(), environment.kill, environment.sleep));
}

shell::CommandReply run_list_ports(const CommandEnvironment& environment)
{
    auto entries = list_ports(environment.lsof);
    if (!entries.ok())
        return shell::CommandReply::error(entries.error().text);
    return {true, port_entries_json(entries.value())};
}

shell::CommandReply run_get_picked_color(shell::App& app, shell::CommandCall& call)
{
    auto* state = app.find_app_state<ColorPickerState>();
    if (!state)
        return shell::CommandReply::error("state `ColorPickerState` is not managed for command `" + call.name() + "`");
    // Without a managed ColorPickerState, the call gets an error naming the command.
    return {true, picked_color_json(*state)};
}

template <class Body>
shell::CommandReply run_with_shortcut(shell::CommandCall& call, Body body)
{
    auto name = shell::command_argument<std::string>(call, "shortcut");
    if (!name.ok())
        return shell::CommandReply::error(name.error().text);
    // Both shortcut commands share this step: a missing or invalid "shortcut" argument is answered
    // with its error before body runs.
    return reply_of(body(name.value()));
}

}  // namespace

bool dispatch_command(shell::App& app, shell::CommandCall& call)
{
    auto command = command_named(call.name());
    if (!command)
        return false;
    switch (*command) {
    case Command::KillPort:
        call.respond(run_kill_port(environment_of(app), call));
        break;
    case Command::ListPorts:
        call.respond(run_list_ports(environment_of(app)));
        break;
    case Command::GetPickedColor:
        call.respond(run_get_picked_color(app, call));
        break;
    case Command::RegisterShortcut:
        call.respond(run_with_shortcut(
            call, [&](const std::string& name) { return shortcuts::register_named_shortcut(app, name); }));
        break;
    case Command::UnregisterShortcut:
        call.respond(run_with_shortcut(
            call, [&](const std::string& name) { return shortcuts::unregister_named_shortcut(app, name); }));
        break;
    }
    // Every recognised name is answered, even with an error, so true means the call was handled.
    return true;
}

}  // namespace plovet::commands
