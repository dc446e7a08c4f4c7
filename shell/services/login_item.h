#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace shell {

enum class LauncherKind { LaunchAgent, AppleScript };

struct LoginItemConfig {
    LauncherKind launcher = LauncherKind::LaunchAgent;
    std::vector<std::string> args;
};

// Starts the program at login through a per-user launch agent: a property list named after
// the product in $HOME/Library/LaunchAgents.
class LoginItemService final : public Service {
public:
    explicit LoginItemService(LoginItemConfig config) : m_config(std::move(config)) {}

    void attach(App& app) override;

    // Yes exactly when the launch-agent file exists; a failure to look counts as no.
    Result<bool> login_item_enabled() const;
    // Writes the launch-agent file.
    Outcome enable_login_item() const;

    const LoginItemConfig& config() const { return m_config; }

private:
    LoginItemConfig m_config;
    std::string m_app_name;
};

inline std::shared_ptr<LoginItemService> configure_login_item(LoginItemConfig config)
{
    return std::make_shared<LoginItemService>(std::move(config));
}

}  // namespace shell
