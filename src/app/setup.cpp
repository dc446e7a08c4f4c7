#include "app/setup.h"

#include <string>

#include "app/status_menu.h"
#include "shell/services/login_item.h"
#include "base/print.h"
#include "shortcuts/shortcuts.h"

namespace plovet::app {

namespace {

// Registered at every start; "kill-port" waits for the main page to ask for it.
constexpr std::string_view startup_shortcuts[] = {"find-cursor", "json-formatter", "color-picker"};

}  // namespace

base::Outcome setup_app(shell::App& app, bool background)
{
    // The login item is enabled on every start unless its file is there; a failure only
    // means another try at the next start.
    if (auto* login_item = app.find_app_state<shell::LoginItemService>()) {
        auto enabled = login_item->login_item_enabled();
        if (!enabled.ok() || !enabled.value())
            (void)login_item->enable_login_item();
    }

    if (background) {
        // A window found by its label is one the platform has: hiding it cannot fail.
        if (shell::Window* main = app.window_by_label("main"))
            (void)main->hide();
    }

    // Desktops bind some of these combinations themselves, and some sessions give no way to
    // grab keys at all: the program then runs without that shortcut rather than not at all.
    // Any other failure still ends the setup step.
    for (std::string_view name : startup_shortcuts) {
        base::Outcome registered = shortcuts::register_named_shortcut(app, name);
        if (registered.ok())
            continue;
        if (!shell::is_key_grab_refusal(registered.error()))
            return registered;
        base::print_stderr("Could not register " + std::string(name) + ": " + registered.error().text + "\n");
    }

    return build_status_menu(app);
}

void handle_window_event(shell::Window& window, shell::WindowEvent& event)
{
    if (event.kind != shell::WindowEvent::Kind::CloseRequested)
        return;
    event.cancel_close();
    (void)window.hide();  // the window asking to close is one the platform has
}

}  // namespace plovet::app
