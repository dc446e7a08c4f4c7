#pragma once

#include <string_view>
#include <vector>

#include "shell/app.h"
#include "base/result.h"
#include "shell/services/global_shortcut.h"

namespace plovet::shortcuts {

// The combination of a tool id; any other text gives "Unknown shortcut: {text}".
base::Result<shell::ShortcutCombo> shortcut_for_name(std::string_view name);

// Registers the tool's combination with the shortcut service and prints
// "Shortcut registered: {name}" on success. Errors are the lookup's or the service's text.
base::Outcome register_named_shortcut(shell::App& app, std::string_view name);

// Releases the tool's combination and prints "Shortcut unregistered: {canonical text}".
base::Outcome unregister_named_shortcut(shell::App& app, std::string_view name);

// Every tool's shortcut, for desktops that bind the program's shortcuts as one set.
std::vector<shell::ShortcutDescription> shortcut_descriptions();

// The event by which the pages learn that a tool's shortcut was registered after all; its
// payload is {"shortcut": tool id}.
inline constexpr std::string_view shortcut_registered_event = "shortcut-registered";

// A tool's shortcut that the session could not give at first and the desktop bound later:
// prints "Shortcut registered: {name}" as a registration does and tells the pages.
void shortcut_registered_later(shell::App& app, const shell::ShortcutCombo& combo);

// The one handler of every shortcut press and release.
void handle_shortcut(shell::App& app, const shell::ShortcutCombo& combo, shell::ShortcutEvent event);

}  // namespace plovet::shortcuts
