// The test host: the program itself, plus a channel through which a test evaluates scripts
// in a named window. The channel's socket path comes from PLOVET_SCRIPT_CHANNEL.
#include <cstdlib>

#include "app/run.h"
#include "shell/gtk/enable_script_channel.h"

int main()
{
    if (const char* path = std::getenv("PLOVET_SCRIPT_CHANNEL"); path && *path)
        shell::gtk::enable_script_channel(path);
    plovet::app::run();
}
