/*
 * Command entry points for tool shortcuts. Registering hands everything to the shortcuts module.
 * Unregistering looks the tool name up, finds the global shortcut service in application state and
 * releases the combination, printing its canonical text on success.
 */
#include "commands/shortcut_commands.h"

#include "base/print.h"
#include "shell/services/global_shortcut.h"
#include "shortcuts/shortcuts.h"

namespace plovet::commands {

shell::Outcome register_shortcut(shell::App& app, std::string_view name)
{
    return shortcuts::register_named_shortcut(app, name);
}

shell::Outcome unregister_shortcut(shell::App& app, std::string_view name)
{
    PLOVET_TRY_ASSIGN(const shell::ShortcutCombo combo, shortcuts::shortcut_for_name(name));
    auto* service = app.find_app_state<shell::GlobalShortcutService>();
    if (!service)
        return shell::Error{"the global shortcut service is not installed"};
    // A refusal from the service keeps its error kind but carries the service's own text.
    if (shell::Outcome released = service->unregister_system_shortcut(combo); !released.ok())
        return shell::Error{shell::shortcut_error_text(released.error()), released.error().kind};
    shell::print_stdout("Shortcut unregistered: " + shell::shortcut_canonical_text(combo) + "\n");
    return shell::Outcome::success();
}

}  // namespace plovet::commands
