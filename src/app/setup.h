#pragma once

#include "shell/app.h"

namespace plovet::app {

// The setup step, run once when the event loop is ready and the windows exist.
base::Outcome setup_app(shell::App& app, bool background);

// Closing a window only hides it: the program lives on in the background.
void handle_window_event(shell::Window& window, shell::WindowEvent& event);

}  // namespace plovet::app
