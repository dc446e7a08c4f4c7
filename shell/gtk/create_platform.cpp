/*
 * Binds the shell to GTK: the two-argument run_event_loop runs with a freshly made GtkPlatform.
 */
#include "shell/app.h"
#include "shell/gtk/gtk_platform.h"

namespace shell {

std::unique_ptr<Platform> create_platform()
{
    return std::make_unique<gtk::GtkPlatform>();
}

Result<int> run_event_loop(AppBuilder builder, AppConfig config)
{
    return run_event_loop(std::move(builder), std::move(config), create_platform());
}

}  // namespace shell
