// Runs find cursor once with the program's own GTK displays, on whatever display GTK opens,
// and reports what it found: for the test of a session that keeps the pointer from programs.
//
//   plovet-locate-pointer
//
// Prints "reachable" or "unreachable", then whatever find cursor prints, then "done".
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "shell/gtk/x11_displays.h"
#include "base/print.h"
#include "shortcuts/find_cursor.h"

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "cannot open a display\n");
        return 1;
    }
    shell::gtk::X11Displays displays;
    base::print_stdout(displays.pointer_reachable() ? "reachable\n" : "unreachable\n");
    plovet::shortcuts::find_cursor(
        displays, [](std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); });
    base::print_stdout("done\n");
    return 0;
}
