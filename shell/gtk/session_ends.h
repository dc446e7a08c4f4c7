#pragma once

#include <gio/gio.h>

namespace shell::gtk {

// When the X server goes away nothing of the program can be shown any more: it says so in
// one line on standard error and ends with status 1. Called once GDK has opened the display.
void end_with_the_display();

// Keeps the program running when the session bus closes (GIO would end it with SIGTERM):
// windows and shortcuts need no bus, only the status item and the single-instance name go
// with it, and one line on standard error says so. Called for every session bus connection
// the program gets; each is set up once.
void outlive_the_session_bus(GDBusConnection* bus);

// The session bus as GIO shares it in the process, set up as above; nullptr without one.
// The caller owns the reference.
GDBusConnection* session_bus();

}  // namespace shell::gtk
