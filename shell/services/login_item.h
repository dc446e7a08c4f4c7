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

// Starts the program at login through a per-user launch agent.
class LoginItemService final : public Service {
public:
    explicit LoginItemService(LoginItemConfig config) : m_config(std::move(config)) {}
    const LoginItemConfig& config() const { return m_config; }

private:
    LoginItemConfig m_config;
};

inline std::shared_ptr<LoginItemService> configure_login_item(LoginItemConfig config)
{
    return std::make_shared<LoginItemService>(std::move(config));
}

}  // namespace shell
