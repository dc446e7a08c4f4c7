/*
 * Supplies the real system's answers for the login item's environment. The home folder comes from
 * HOME, else from the account's password entry. The configuration folder comes from
 * XDG_CONFIG_HOME, else from the home folder, and the executable path comes from /proc/self/exe
 * with its links followed. system_login_item_environment bundles the three functions.
 */
#include "shell/services/login_item_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/system_error.h"

namespace shell {

namespace {

std::string account_home_folder()
{
    // sysconf gives -1 when the system sets no limit; the buffer then falls back to 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? std::size_t(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A lookup error, no matching entry or an entry without a home folder all give an empty
    // string, which callers read as no home.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

std::string system_home_folder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    return account_home_folder();
}

// XDG_CONFIG_HOME counts only as an absolute path; the folder then is $HOME/.config.
std::string system_config_folder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    std::string home = system_home_folder();
    return home.empty() ? std::string() : home + "/.config";
}

Result<std::string> system_executable_path()
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath("/proc/self/exe", nullptr),
                                                         &std::free);
    if (!resolved)
        return Error{"cannot resolve the program's executable path: " + base::system_error_text(errno)};
    return std::string(resolved.get());
}

}  // namespace

LoginItemEnvironment system_login_item_environment()
{
    return {system_home_folder, system_executable_path, system_config_folder};
}

}  // namespace shell
