/*
 * Drives the program's start-up. It registers state, services and hooks with the app builder,
 * builds the configuration on a separate large-stack thread, then claims the session's single
 * instance under the configuration's identifier. A start that another instance takes over ends
 * there; otherwise the event loop runs and its exit code ends the process. The setup hook installs
 * the later-start handler before calling setup_app, so arguments handed over by later starts reach
 * handle_later_start.
 */
#include "app/run.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/setup.h"
#include "app/status_menu.h"
#include "commands/dispatch.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "base/fatal.h"
#include "base/print.h"
#include "base/program_args.h"
#include "shell/services/global_shortcut.h"
#include "shell/services/login_item.h"
#include "shell/services/opener.h"
#include "shell/single_instance.h"
#include "base/thread.h"
#include "shortcuts/shortcuts.h"
#include "state/color_picker_state.h"

namespace plovet::app {

namespace {

constexpr std::string_view background_argument = "--plovet-background";
// 8 * 1024 * 1024 is 8388608 bytes, the 8MiB named in the fatal message below.
constexpr std::size_t config_thread_stack = 8 * 1024 * 1024;

shell::AppConfig app_config_thread(ConfigBuilder build_config, shell::AssetStore assets)
{
    return build_config(std::move(assets));
}

// Ends a start that another running instance took over, before it shows, writes or grabs
// anything.
[[noreturn]] void end_handed_over(const shell::InstanceClaim& claim, bool background)
{
    if (!claim.unanswered.empty())
        base::print_stderr("Plovet is already running, but it did not answer: " + claim.unanswered + "\n");
    else if (background)
        base::print_stderr("Plovet is already running.\n");
    else
        base::print_stderr("Plovet is already running; showing its window.\n");
    // The status is 0 in every case: a handed-over start is not a failure, even when the running
    // instance did not answer.
    shell::exit_process(0);
}

}  // namespace

void handle_later_start(shell::App& app, std::span<const std::string> args)
{
    if (!background_flag(args))
        handle_menu_event(app, "open");
}

bool background_flag(std::span<const std::string> args)
{
    // Only an exact match counts: "--plovet-background=1" or a different case does not.
    return std::ranges::find(args, background_argument) != args.end();
}

void run_with(std::span<const std::string> args, ConfigBuilder build_config,
              shell::AssetStore assets)
{
    const bool background = background_flag(args);

    shell::AppBuilder builder = shell::new_app_builder();
    builder.add_app_state(std::make_shared<ColorPickerState>());
    builder.add_service(shell::GlobalShortcutService::create()
                            ->set_shortcut_handler(shortcuts::handle_shortcut)
                            ->set_registered_handler(shortcuts::shortcut_registered_later)
                            ->describe_shortcuts(shortcuts::shortcut_descriptions()));
    builder.add_service(shell::OpenerService::create());
    // The login item starts the program with the background argument, so setup_app hides the main
    // window at a login start.
    builder.add_service(shell::configure_login_item(
        {shell::LauncherKind::LaunchAgent, {std::string(background_argument)}}));
    // Later starts in the session hand over to this one once it runs (see below).
    std::shared_ptr<shell::SingleInstance> instance = shell::create_single_instance();
    builder.set_setup_hook([background, instance](shell::App& app) {
        // The handler captures app by reference and is set only in the setup hook, once the App
        // exists. Arguments of earlier later starts are held until then.
        instance->on_later_start([&app](const std::vector<std::string>& later) { handle_later_start(app, later); });
        return setup_app(app, background);
    });
    builder.set_window_event_hook(handle_window_event);
    builder.set_command_handler(commands::dispatch_command);

    // The configuration is built on a thread of its own with a large stack; the main
    // thread waits for it.
    std::optional<shell::AppConfig> app_config;
    auto thread = base::Thread::spawn(
        "plovet-config", config_thread_stack,
        [&app_config, build_config, assets = std::move(assets)]() mutable {
            // app_config is written only on this thread; the join that follows comes before any
            // read on the main thread.
            app_config.emplace(app_config_thread(build_config, std::move(assets)));
        });
    if (!thread.ok())
        base::fatal("unable to create thread with 8MiB stack: " + thread.error().text);
    if (base::Outcome joined = thread.value().join(); !joined.ok())
        base::fatal("failed to join the configuration thread: " + joined.error().text);

    // The name to claim is the configuration's; nothing is shown, written or grabbed before
    // the event loop runs.
    shell::InstanceClaim claim = instance->claim(app_config->identity.identifier, {args.begin(), args.end()});
    if (claim.kind == shell::InstanceClaim::Kind::HandedOver)
        end_handed_over(claim, background);

    auto exit_code = shell::run_event_loop(std::move(builder), std::move(*app_config));
    if (!exit_code.ok())
        base::fatal("error while running Plovet: " + exit_code.error().text);
    shell::exit_process(exit_code.value());
}

void run()
{
    std::vector<std::string> args = base::program_args();
    run_with(args, config::build_app_config, config::compiled_assets());
}

}  // namespace plovet::app
