#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/services/login_item_environment.h"

namespace shell {

enum class LauncherKind { LaunchAgent };

struct LoginItemConfig {
    LauncherKind launcher = LauncherKind::LaunchAgent;
    std::vector<std::string> args;
};

// Starts the program at login through a per-user launch agent: a property list named after
// the product in $HOME/Library/LaunchAgents. Beside it, since no Linux desktop reads that
// folder, the desktop's own autostart entry: <name>.desktop in $XDG_CONFIG_HOME/autostart.
class LoginItemService final : public Service {
public:
    explicit LoginItemService(LoginItemConfig config,
                              LoginItemEnvironment environment = system_login_item_environment())
        : m_config(std::move(config)), m_environment(std::move(environment))
    {
    }

    // Takes the application name from the product name of the configuration.
    void attach(App& app) override;

    // Yes exactly when the launch-agent file exists; an error when it cannot be looked at.
    Result<bool> login_item_enabled() const;
    // Writes the autostart entry unless one exists, then the launch-agent file, creating the
    // LaunchAgents folder when it is missing. A failed entry stops before the launch agent, so
    // that the login item never counts as enabled without it. Each file is written whole or
    // not at all; a failed write is said on standard error in one line.
    Outcome enable_login_item() const;

    // $HOME/Library/LaunchAgents/<name>.plist
    Result<std::string> launch_agent_path() const;
    // $XDG_CONFIG_HOME/autostart/<name>.desktop
    Result<std::string> autostart_entry_path() const;

    const LoginItemConfig& config() const { return m_config; }

private:
    Outcome write_autostart_entry(const std::string& content) const;
    // Sets `no_library` when the Library folder is missing, where no launch agent belongs.
    Outcome write_launch_agent(const std::string& content, bool& no_library) const;

    LoginItemConfig m_config;
    LoginItemEnvironment m_environment;
    std::string m_app_name;
};

inline std::shared_ptr<LoginItemService> configure_login_item(LoginItemConfig config)
{
    return std::make_shared<LoginItemService>(std::move(config));
}

}  // namespace shell
