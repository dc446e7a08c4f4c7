#pragma once

#include "shell/command.h"
#include "shell/events.h"
#include "shell/platform.h"

namespace shell {

// The shell's event module: "plugin:event|listen", "|unlisten", "|emit" and "|emit_to".
// Answers whether the call was one of them; a call that is has had its one reply.
bool handle_event_command(EventRegistry& events, Platform& platform, WindowId window,
                          CommandCall& call);

// Sends an event to the pages: to every listener when `target` names no window.
void emit_event(const EventRegistry& events, Platform& platform, const std::string& event,
                const EventTarget& target, const nlohmann::json& payload);

}  // namespace shell
