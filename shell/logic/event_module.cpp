/*
 * Answers the page's event commands, those whose names carry the event prefix.
 * handle_event_command strips the prefix, picks listen, unlisten, emit or emit_to, and replies to
 * every prefixed call, with either the command's value or an error text. Listeners live in the
 * EventRegistry the caller passes in, filed under the window the call came from. Emitting looks
 * them up by event name and target, then posts each one a message through the Platform's page
 * callback. Argument errors are worded with the short command name.
 */
#include "shell/event_module.h"

#include "shell/command_args.h"

namespace shell {

namespace {

constexpr std::string_view prefix = "plugin:event|";

// {"kind": "Any"} or a window: {"kind": "Window" | "WebviewWindow" | "Webview", "label": ...},
// or a label as plain text.
std::optional<EventTarget> read_target(const nlohmann::json& value)
{
    // A bare string counts as a window label, so "main" gives the same target as {"kind":
    // "Window", "label": "main"}.
    if (value.is_string())
        return EventTarget{value.get<std::string>()};
    if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string())
        return std::nullopt;
    const std::string kind = value["kind"];
    // A target with no label, which listeners_for lets match every listener of the event name.
    if (kind == "Any")
        return EventTarget{};
    // The kind is not kept, only the label, so {"kind": "Webview", "label": "main"} and {"kind":
    // "App", "label": "main"} give the same target.
    if ((kind == "Window" || kind == "WebviewWindow" || kind == "Webview" || kind == "App") &&
        value.contains("label") && value["label"].is_string())
        return EventTarget{value["label"].get<std::string>()};
    // An unknown kind, or a window kind without a string label, is no target; the callers turn
    // this into an argument error on "target".
    return std::nullopt;
}

// The module's replies name the command without its prefix and say only what was expected.
ArgumentWording expecting(const std::string& command, std::string_view expected)
{
    return {command, expected};
}

Result<nlohmann::json> listen(EventRegistry& events, WindowId window, const CommandCall& call,
                              const std::string& command)
{
    // The arguments are read in the order event, target, handler; the target's kind and label are
    // checked only once all three are present, so a malformed target is reported last.
    PLOVET_TRY_ASSIGN(const std::string event,
                      command_argument<std::string>(call, "event", expecting(command, "a string")));
    PLOVET_TRY_ASSIGN(const nlohmann::json target, command_argument<nlohmann::json::object_t>(
                                                       call, "target", expecting(command, "an event target")));
    PLOVET_TRY_ASSIGN(const std::uint32_t handler,
                      command_argument<std::uint32_t>(call, "handler", expecting(command, "a callback number")));
    auto parsed = read_target(target);
    if (!parsed)
        return unexpected_command_argument(call, "target", expecting(command, "an event target"));
    // The listener is filed under the calling window and the label the call carries, not under
    // anything in the arguments; the reply is the new id, which unlisten later takes as eventId.
    return nlohmann::json(events.listen(event, window, call.window_label(), *parsed, handler));
}

Result<nlohmann::json> unlisten(EventRegistry& events, WindowId window, const CommandCall& call,
                                const std::string& command)
{
    PLOVET_TRY_ASSIGN(const std::string event,
                      command_argument<std::string>(call, "event", expecting(command, "a string")));
    PLOVET_TRY_ASSIGN(const std::uint32_t id,
                      command_argument<std::uint32_t>(call, "eventId", expecting(command, "an event id")));
    // Removes nothing unless the event name, the id and the calling window all match, so one
    // window cannot drop another's listener; the reply is null either way.
    events.unlisten(event, window, id);
    return nlohmann::json(nullptr);
}

// "emit" goes to every listener, "emit_to" to those of its target; a target that is missing
// or no target at all reads as one that is not an event target.
Result<nlohmann::json> emit(const EventRegistry& events, Platform& platform, const CommandCall& call,
                            const std::string& command)
{
    const nlohmann::json& args = call.args();
    // Stays without a label for plain "emit", which listeners_for treats as a broadcast to every
    // listener of the name.
    EventTarget target;
    if (command == "emit_to") {
        // The target is read from the raw arguments, so a plain label string works here too; a
        // missing "target" or arguments that are not an object get the same refusal as a malformed
        // target.
        auto parsed = args.is_object() && args.contains("target") ? read_target(args["target"]) : std::nullopt;
        if (!parsed)
            return unexpected_command_argument(call, "target", expecting(command, "an event target"));
        target = *parsed;
    }
    PLOVET_TRY_ASSIGN(const std::string event,
                      command_argument<std::string>(call, "event", expecting(command, "a string")));
    // A missing payload is sent as JSON null.
    emit_event(events, platform, event, target, args.contains("payload") ? args["payload"] : nullptr);
    return nlohmann::json(nullptr);
}

}  // namespace

void emit_event(const EventRegistry& events, Platform& platform, const std::string& event,
                const EventTarget& target, const nlohmann::json& payload)
{
    // One callback per matching listener, in registration order, and each message carries that
    // listener's own id.
    for (const auto& listener : events.listeners_for(event, target))
        platform.call_page_callback(listener.window, listener.callback,
                                    event_message(event, listener.id, payload).dump());
}

bool handle_event_command(EventRegistry& events, Platform& platform, WindowId window,
                          CommandCall& call)
{
    // A name outside the prefix gets no reply here and gives false.
    if (call.name().rfind(prefix, 0) != 0)
        return false;
    const std::string command = call.name().substr(prefix.size());
    // An unknown command under the prefix keeps this default, which quotes the full name, e.g.
    // "Command plugin:event|foo not found".
    Result<nlohmann::json> answer = Error{"Command " + call.name() + " not found"};
    if (command == "listen")
        answer = listen(events, window, call, command);
    else if (command == "unlisten")
        answer = unlisten(events, window, call, command);
    else if (command == "emit" || command == "emit_to")
        answer = emit(events, platform, call, command);
    call.respond(answer.ok() ? CommandReply::value(answer.value()) : CommandReply::error(answer.error().text));
    return true;
}

}  // namespace shell
