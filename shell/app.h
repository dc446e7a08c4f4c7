#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/app_config.h"
#include "shell/app_state.h"
#include "shell/command.h"
#include "shell/events.h"
#include "shell/platform.h"
#include "shell/result.h"
#include "shell/window.h"

namespace shell {

class App;

// A plug-in service: kept as application state under its own type, and told when the
// application it belongs to has been built.
class Service {
public:
    virtual ~Service() = default;
    virtual void attach(App&) {}

    // Offered each granted shell command that the shell's own modules do not take, with the
    // grants that apply to the call; answers whether the service took it (and so answered it).
    virtual bool handle_page_command(CommandCall&, std::span<const CommandGrant* const>)
    {
        return false;
    }
};

using SetupHook = std::function<Outcome(App&)>;
using WindowEventHook = std::function<void(Window&, WindowEvent&)>;
// Answers whether the handler took the call; a handler that takes it also answers it.
using CommandHandler = std::function<bool(App&, CommandCall&)>;

// What the builder gathers and the application then runs with.
struct AppParts {
    std::string launch_key;
    std::shared_ptr<AppStateRegistry> state;
    std::vector<std::shared_ptr<Service>> services;
    SetupHook setup;
    WindowEventHook window_event;
    CommandHandler command;
};

// What the application is to be. Nothing of it acts before run_event_loop.
class AppBuilder {
public:
    AppBuilder();

    template <class T>
    AppBuilder& add_app_state(std::shared_ptr<T> value)
    {
        m_parts.state->add(std::move(value));
        return *this;
    }

    template <class T>
    AppBuilder& add_service(std::shared_ptr<T> service)
    {
        m_parts.services.push_back(service);
        m_parts.state->add(std::move(service));
        return *this;
    }

    AppBuilder& set_setup_hook(SetupHook hook);
    AppBuilder& set_window_event_hook(WindowEventHook hook);
    AppBuilder& set_command_handler(CommandHandler handler);

private:
    friend class App;
    AppParts m_parts;
};

// The running application, handed to every hook and service on the main thread.
class App final : public PlatformEvents {
public:
    App(AppBuilder parts, const AppConfig& config, Platform& platform);

    Window* window_by_label(std::string_view label);
    std::span<const std::unique_ptr<Window>> windows() const { return m_windows; }

    template <class T>
    T* find_app_state() const
    {
        return m_parts.state->find<T>();
    }

    const AppConfig& config() const { return m_config; }
    const std::string& launch_key() const { return m_parts.launch_key; }
    Platform& platform() { return m_platform; }

    // Ends the event loop; run_event_loop then gives this exit code.
    void exit(int exit_code) { m_platform.quit_loop(exit_code); }

    // Creates the windows of the configuration, in order, then runs the setup hook.
    void start();

    // Offers a page call to the command handler; a call nobody takes is answered here.
    void handle_command(CommandCall& call);

    // Sends an event to the pages that listen to it: to all, or to one window's.
    void emit(const std::string& event, const nlohmann::json& payload);
    void emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload);

    void window_event(WindowId window, WindowEvent& event) override;
    void page_call(WindowId window, const std::string& key, bool own_page,
                   CommandCall& call) override;
    void page_reset(WindowId window) override { m_events.forget_window(window); }
    void native_event(const std::string& event, const nlohmann::json& payload) override
    {
        emit(event, payload);
    }

private:
    const AppConfig& m_config;
    Platform& m_platform;
    AppParts m_parts;
    std::vector<std::unique_ptr<Window>> m_windows;
    EventRegistry m_events;
};

AppBuilder new_app_builder();

// Builds the application from the assembly and the configuration, then runs the event loop
// on this thread. Gives the loop's exit code, or the error that kept the application from
// being built. The two-argument form runs on the platform linked in (create_platform).
Result<int> run_event_loop(AppBuilder builder, AppConfig config);
Result<int> run_event_loop(AppBuilder builder, AppConfig config,
                           std::unique_ptr<Platform> platform);

[[noreturn]] void exit_process(int exit_code);

}  // namespace shell
