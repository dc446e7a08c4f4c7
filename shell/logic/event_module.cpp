#include "shell/event_module.h"

namespace shell {

namespace {

constexpr std::string_view prefix = "plugin:event|";

// Reads a field of the call's arguments, or answers the call with what is wrong.
const nlohmann::json* field(CommandCall& call, const char* key, nlohmann::json::value_t type,
                            const char* expected)
{
    const nlohmann::json& args = call.args();
    auto it = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || it == args.end()) {
        call.respond(CommandReply::error("invalid args `" + std::string(key) + "` for command `" +
                                         call.name().substr(prefix.size()) + "`: missing field `" +
                                         key + "`"));
        return nullptr;
    }
    bool ok = type == nlohmann::json::value_t::number_unsigned
                  ? it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
                        it->get<std::int64_t>() <= std::int64_t(UINT32_MAX)
                  : it->type() == type;
    if (!ok) {
        call.respond(CommandReply::error("invalid args `" + std::string(key) + "` for command `" +
                                         call.name().substr(prefix.size()) + "`: expected " + expected));
        return nullptr;
    }
    return &*it;
}

// {"kind": "Any"} or a window: {"kind": "Window" | "WebviewWindow" | "Webview", "label": ...},
// or a label as plain text.
std::optional<EventTarget> read_target(const nlohmann::json& value)
{
    if (value.is_string())
        return EventTarget{value.get<std::string>()};
    if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string())
        return std::nullopt;
    const std::string kind = value["kind"];
    if (kind == "Any")
        return EventTarget{};
    if ((kind == "Window" || kind == "WebviewWindow" || kind == "Webview" || kind == "App") &&
        value.contains("label") && value["label"].is_string())
        return EventTarget{value["label"].get<std::string>()};
    return std::nullopt;
}

}  // namespace

void emit_event(const EventRegistry& events, Platform& platform, const std::string& event,
                const EventTarget& target, const nlohmann::json& payload)
{
    for (const auto& listener : events.listeners_for(event, target))
        platform.call_page_callback(listener.window, listener.callback,
                                    event_message(event, listener.id, payload).dump());
}

bool handle_event_command(EventRegistry& events, Platform& platform, WindowId window,
                          CommandCall& call)
{
    if (call.name().rfind(prefix, 0) != 0)
        return false;
    const std::string command = call.name().substr(prefix.size());
    using type = nlohmann::json::value_t;

    if (command == "listen") {
        auto* event = field(call, "event", type::string, "a string");
        auto* target = event ? field(call, "target", type::object, "an event target") : nullptr;
        auto* handler = target ? field(call, "handler", type::number_unsigned, "a callback number") : nullptr;
        if (!handler)
            return true;
        auto parsed = read_target(*target);
        if (!parsed) {
            call.respond(CommandReply::error("invalid args `target` for command `listen`: expected an event target"));
            return true;
        }
        std::uint32_t id = events.listen(*event, window, call.window_label(), *parsed, handler->get<std::uint32_t>());
        call.respond(CommandReply::value(id));
        return true;
    }
    if (command == "unlisten") {
        auto* event = field(call, "event", type::string, "a string");
        auto* id = event ? field(call, "eventId", type::number_unsigned, "an event id") : nullptr;
        if (!id)
            return true;
        events.unlisten(*event, window, id->get<std::uint32_t>());
        call.respond(CommandReply::null());
        return true;
    }
    if (command == "emit" || command == "emit_to") {
        EventTarget target;
        if (command == "emit_to") {
            const nlohmann::json& args = call.args();
            auto parsed = args.is_object() && args.contains("target") ? read_target(args["target"]) : std::nullopt;
            if (!parsed) {
                call.respond(CommandReply::error("invalid args `target` for command `emit_to`: expected an event target"));
                return true;
            }
            target = *parsed;
        }
        auto* event = field(call, "event", type::string, "a string");
        if (!event)
            return true;
        const nlohmann::json& args = call.args();
        emit_event(events, platform, *event, target, args.contains("payload") ? args["payload"] : nullptr);
        call.respond(CommandReply::null());
        return true;
    }
    call.respond(CommandReply::error("Command " + call.name() + " not found"));
    return true;
}

}  // namespace shell
