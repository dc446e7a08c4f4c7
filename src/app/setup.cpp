#include "app/setup.h"

namespace plovet::app {

shell::Outcome setup_app(shell::App& app, bool background)
{
    if (background) {
        if (shell::Window* main = app.window_by_label("main"))
            main->hide();
    }
    return shell::Outcome::success();
}

void handle_window_event(shell::Window& window, shell::WindowEvent& event)
{
    if (event.kind != shell::WindowEvent::Kind::CloseRequested)
        return;
    event.cancel_close();
    window.hide();
}

}  // namespace plovet::app
