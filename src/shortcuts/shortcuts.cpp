/*
 * Maps tool ids to super+shift key combinations and routes them both ways. A tool id goes through
 * named_shortcuts to a combination, which the global shortcut service found in application state
 * registers or releases. A combination coming back from the desktop is matched against each row's
 * rebuilt combination. That holds for a late registration and for a key press. Presses act through
 * shortcut_actions, which shows a window by label or runs Find Cursor.
 */
#include "shortcuts/shortcuts.h"

#include <string>

#include "base/print.h"
#include "shortcuts/find_cursor.h"

namespace plovet::shortcuts {

namespace {

// Every combination here uses these two modifiers, so only the key tells the tools apart.
constexpr std::uint32_t command_shift = shell::modifier_super | shell::modifier_shift;

struct NamedShortcut {
    std::string_view name;
    shell::KeyCode key;
    std::string_view tool;  // what a desktop that lists the shortcuts shows
};

// Row order is the order of shortcut_descriptions. Names match exactly and case-sensitively, so
// "Kill-Port" is unknown.
constexpr NamedShortcut named_shortcuts[] = {
    {"find-cursor", shell::KeyCode::Space, "Find Cursor"},
    {"json-formatter", shell::KeyCode::KeyJ, "JSON Formatter"},
    {"kill-port", shell::KeyCode::KeyP, "Kill Port"},
    {"color-picker", shell::KeyCode::KeyC, "Color Picker"},
};

// A press of one of these writes its line, then acts; Command+Shift+C has no row.
struct ShortcutAction {
    shell::KeyCode key;
    std::string_view line;
    std::string_view window;  // empty: find cursor
};

// Matched by key alone. The colour picker's KeyC combination has no row, so its press neither
// prints nor acts here.
constexpr ShortcutAction shortcut_actions[] = {
    {shell::KeyCode::KeyJ, "JSON FORMATTER - shortcut\n", "json-formatter"},
    {shell::KeyCode::Space, "FIND CURSOR - shortcut\n", {}},
    {shell::KeyCode::KeyP, "KILL PORT - shortcut\n", "kill-port"},
};

void show_and_focus(shell::App& app, std::string_view label)
{
    shell::Window* window = app.window_by_label(label);
    // A label with no window ends the press quietly, after its line was already printed.
    if (!window)
        return;
    // A window found by its label is one the platform has, and a key press has no one to
    // tell of a failure.
    (void)window->show();
    (void)window->focus();
}

// run adds the service before any hook or command can run.
base::Result<shell::GlobalShortcutService*> shortcut_service(shell::App& app)
{
    auto* service = app.find_app_state<shell::GlobalShortcutService>();
    if (!service)
        return base::Error{"the shortcut service is not present"};
    return service;
}

}  // namespace

base::Result<shell::ShortcutCombo> shortcut_for_name(std::string_view name)
{
    for (const NamedShortcut& entry : named_shortcuts)
        if (entry.name == name)
            return shell::make_shortcut(command_shift, entry.key);
    return base::Error{"Unknown shortcut: " + std::string(name), base::ErrorKind::Invalid};
}

base::Outcome register_named_shortcut(shell::App& app, std::string_view name)
{
    PLOVET_TRY_ASSIGN(const shell::ShortcutCombo combo, shortcut_for_name(name));
    PLOVET_TRY_ASSIGN(shell::GlobalShortcutService* service, shortcut_service(app));
    // The service's failure becomes its own text, keeping its error kind for callers.
    if (base::Outcome registered = service->register_system_shortcut(combo); !registered.ok())
        return base::Error{shell::shortcut_error_text(registered.error()), registered.error().kind};
    // Prints the tool id, whereas unregistering prints the combination's canonical text.
    base::print_stdout("Shortcut registered: " + std::string(name) + "\n");
    return base::Outcome::success();
}

base::Outcome unregister_named_shortcut(shell::App& app, std::string_view name)
{
    PLOVET_TRY_ASSIGN(const shell::ShortcutCombo combo, shortcut_for_name(name));
    PLOVET_TRY_ASSIGN(shell::GlobalShortcutService* service, shortcut_service(app));
    if (base::Outcome released = service->unregister_system_shortcut(combo); !released.ok())
        return base::Error{shell::shortcut_error_text(released.error()), released.error().kind};
    base::print_stdout("Shortcut unregistered: " + shell::shortcut_canonical_text(combo) + "\n");
    return base::Outcome::success();
}

std::vector<shell::ShortcutDescription> shortcut_descriptions()
{
    std::vector<shell::ShortcutDescription> descriptions;
    for (const NamedShortcut& entry : named_shortcuts) {
        const shell::ShortcutCombo combo = shell::make_shortcut(command_shift, entry.key);
        descriptions.push_back({combo.id, std::string(entry.name), std::string(entry.tool), combo.modifiers,
                                std::string(shell::key_code_name(entry.key))});
    }
    return descriptions;
}

void shortcut_registered_later(shell::App& app, const shell::ShortcutCombo& combo)
{
    for (const NamedShortcut& entry : named_shortcuts) {
        // A combination that belongs to no tool is ignored: nothing is printed or emitted.
        if (combo != shell::make_shortcut(command_shift, entry.key))
            continue;
        base::print_stdout("Shortcut registered: " + std::string(entry.name) + "\n");
        // The payload carries the tool id, not the combination.
        app.emit(std::string(shortcut_registered_event), {{"shortcut", std::string(entry.name)}});
        return;
    }
}

void handle_shortcut(shell::App& app, const shell::ShortcutCombo& combo, shell::ShortcutEvent event)
{
    // Only presses act. Without this, a press and its release would both print and act, running
    // Find Cursor twice.
    if (event.state == shell::ShortcutState::Released)
        return;
    for (const ShortcutAction& action : shortcut_actions) {
        if (combo != shell::make_shortcut(command_shift, action.key))
            continue;
        base::print_stdout(action.line);
        if (action.window.empty())
            find_cursor(app);
        else
            show_and_focus(app, action.window);
        return;
    }
}

}  // namespace plovet::shortcuts
