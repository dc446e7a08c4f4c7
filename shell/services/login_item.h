#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace shell {

enum class LauncherKind { LaunchAgent };

struct LoginItemConfig {
    LauncherKind launcher = LauncherKind::LaunchAgent;
    std::vector<std::string> args;
};

// Where the login item looks: passed in so that tests can point it at a folder of their own.
struct LoginItemEnvironment {
    // The user's home folder, or empty when none can be found.
    std::function<std::string()> home_folder;
    // The program's executable, with every symbolic link followed.
    std::function<Result<std::string>()> executable_path;
    // The user's configuration folder; when not given, .config in the home folder.
    std::function<std::string()> config_folder = {};
};

// HOME, else the account's home folder; /proc/self/exe resolved with realpath;
// XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
LoginItemEnvironment system_login_item_environment();

// The launch-agent property list: twelve lines joined by line feeds, no final line feed.
// Fails for a name or argument that no XML document can carry (not UTF-8, control characters).
Result<std::string> launch_agent_plist(std::string_view name, const std::vector<std::string>& args);

// The Exec value of a desktop entry that runs `args`: each argument quoted where it holds a
// reserved character, "%" written "%%", then escaped as a string value. Fails for text that
// no desktop entry can carry (not UTF-8, control characters).
Result<std::string> desktop_exec_value(const std::vector<std::string>& args);

// The XDG autostart entry that starts `args` at login: a desktop entry of type Application.
Result<std::string> autostart_desktop_entry(std::string_view name, const std::vector<std::string>& args);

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
