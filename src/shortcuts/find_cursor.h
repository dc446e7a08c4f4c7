#pragma once

#include <chrono>
#include <functional>

#include "shell/app.h"
#include "shell/displays.h"

namespace plovet::shortcuts {

using SleepFor = std::function<void(std::chrono::nanoseconds)>;

// Moves the pointer to the centre of its display and draws it four times as large for
// 700 ms, blocking the calling thread meanwhile. In a session that keeps the pointer from
// programs it asks the desktop to show the pointer, or prints where the desktop's own
// setting is.
void find_cursor(shell::Displays& displays, const SleepFor& sleep_for);
void find_cursor(shell::App& app);

}  // namespace plovet::shortcuts
