/*
 * Assembles and runs the application: the builder gathers a launch key, a state registry, services
 * and hooks, and run_event_loop checks the window labels, builds App over the platform, opens the
 * platform with the launch key, calls start and then runs the loop. Page calls reach page_call,
 * which checks the key and the permissions before routing them to the event module, services or
 * the command handler.
 */
#include "shell/app.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "shell/event_module.h"
#include "base/fatal.h"
#include "shell/logic/permission_check.h"
#include "shell/launch_key.h"

namespace shell {

// Each builder draws its own launch key and starts an empty state registry, so add_app_state and
// add_service have somewhere to put values.
AppBuilder::AppBuilder()
{
    m_parts.launch_key = draw_launch_key();
    m_parts.state = std::make_shared<AppStateRegistry>();
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook)
{
    m_parts.setup = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::set_window_event_hook(WindowEventHook hook)
{
    m_parts.window_event = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::set_command_handler(CommandHandler handler)
{
    m_parts.command = std::move(handler);
    return *this;
}

AppBuilder new_app_builder()
{
    return AppBuilder();
}

// Holds the config and platform by reference, so both must outlive the App; run_event_loop keeps
// them alive across the whole loop.
App::App(AppBuilder parts, const AppConfig& config, Platform& platform)
    : m_config(config), m_platform(platform), m_parts(std::move(parts.m_parts))
{
}

Window* App::window_by_label(std::string_view label)
{
    for (auto& window : m_windows)
        if (window->label() == label)
            return window.get();
    return nullptr;
}

void App::start()
{
    // Services are attached before any window exists, and a window the platform cannot create
    // stops the start through base::fatal.
    for (auto& service : m_parts.services)
        service->attach(*this);
    for (const auto& options : m_config.windows) {
        auto id = m_platform.create_window(options);
        if (!id.ok())
            base::fatal("Failed to setup app: " + id.error().text);
        m_windows.push_back(std::make_unique<Window>(m_platform, id.value(), options.label));
    }
    if (m_parts.setup) {
        Outcome outcome = m_parts.setup(*this);
        if (!outcome.ok())
            base::fatal("Failed to setup app: error encountered during setup hook: " +
                        outcome.error().text);
    }
}

void App::handle_command(CommandCall& call)
{
    // A missing handler, or one that answers false, leaves the call to the not-found reply.
    if (m_parts.command && m_parts.command(*this, call))
        return;
    call.respond(CommandReply::error("Command " + call.name() + " not found"));
}

void App::window_event(WindowId id, WindowEvent& event)
{
    if (!m_parts.window_event)
        return;
    for (auto& window : m_windows)
        if (window->id() == id)
            m_parts.window_event(*window, event);
}

void App::page_call(WindowId window, const std::string& key, bool own_page, CommandCall& call)
{
    // A key other than the builder's launch key is refused before any permission check.
    if (key != m_parts.launch_key) {
        call.respond(CommandReply::error("Command " + call.name() +
                                         " refused: the call does not carry the launch key"));
        return;
    }
    const std::string& label = call.window_label();
    // The caller's label comes from the shell's record of the view, and own_page decides a Local
    // against a Remote origin.
    const PageCaller caller{label, label, own_page ? PageOrigin::Local : PageOrigin::Remote, {}};
    const PermissionDecision decision = check_page_command(m_config.permissions, call.name(), caller);
    if (decision.kind == PermissionDecision::Kind::Refused) {
        call.respond(CommandReply::error(decision.refusal));
        return;
    }
    // Allowed calls go first to the event module, then to services in the order they were added,
    // the first taker answering; any decision other than Refused or Allowed falls to
    // handle_command.
    if (decision.kind == PermissionDecision::Kind::Allowed) {
        if (handle_event_command(m_events, m_platform, window, call))
            return;
        for (auto& service : m_parts.services)
            if (service->handle_page_command(call, decision.grants))
                return;
        // Granted, but a module this shell does not carry: no page of the program calls it.
        call.respond(CommandReply::error("Command " + call.name() + " is not available in this shell"));
        return;
    }
    handle_command(call);
}

void App::emit(const std::string& event, const nlohmann::json& payload)
{
    emit_event(m_events, m_platform, event, EventTarget{}, payload);
}

void App::emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload)
{
    emit_event(m_events, m_platform, event, EventTarget{label}, payload);
}

namespace {

Outcome check_config(const AppConfig& config)
{
    std::set<std::string> labels;
    for (const auto& options : config.windows) {
        if (options.label.empty())
            return Error{"a window label must not be empty", ErrorKind::Invalid};
        // insert reports a repeat, so two windows both labelled main give the already-exists
        // error.
        if (!labels.insert(options.label).second)
            return Error{"a window with label `" + options.label + "` already exists", ErrorKind::Invalid};
    }
    return Outcome::success();
}

}  // namespace

Result<int> run_event_loop(AppBuilder builder, AppConfig config,
                           std::unique_ptr<Platform> platform)
{
    // Labels are checked before the platform opens, and open comes before start, which creates the
    // windows through the platform.
    PLOVET_TRY(check_config(config));
    App app(std::move(builder), config, *platform);
    PLOVET_TRY(platform->open(config, app.launch_key(), app));
    app.start();
    return platform->run_loop();
}

void exit_process(int exit_code)
{
    std::fflush(stdout);
    std::exit(exit_code);
}

}  // namespace shell
