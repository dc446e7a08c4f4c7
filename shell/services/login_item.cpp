#include "shell/services/login_item.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_file.h"
#include "base/print.h"
#include "base/system_error.h"
#include "shell/services/desktop_entry.h"
#include "shell/services/launch_agent_plist.h"

namespace shell {

namespace {

bool usable_file_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Creates `folder` and each missing folder above it (0700, as the XDG base directories
// are made), and gives those it created, the deepest last.
Result<std::vector<std::string>> make_folders(const std::string& folder)
{
    std::vector<std::string> created;
    for (std::size_t end = 1; end != std::string::npos && end <= folder.size();) {
        end = folder.find('/', end + 1);
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) == 0) {
            created.push_back(part);
        } else if (int error = errno; error != EEXIST) {
            for (auto it = created.rbegin(); it != created.rend(); ++it)
                ::rmdir(it->c_str());
            return Error{"cannot create " + part + ": " + base::system_error_text(error)};
        }
    }
    return created;
}

}  // namespace

void LoginItemService::attach(App& app)
{
    m_app_name = app.config().identity.product_name;
}

Result<std::string> LoginItemService::launch_agent_path() const
{
    if (!usable_file_name(m_app_name))
        return Error{"the login item has no usable application name: \"" + m_app_name + "\"", ErrorKind::Invalid};
    std::string home = m_environment.home_folder ? m_environment.home_folder() : std::string();
    if (home.empty())
        return Error{"no home folder for the login item", ErrorKind::Absent};
    return home + "/Library/LaunchAgents/" + m_app_name + ".plist";
}

Result<std::string> LoginItemService::autostart_entry_path() const
{
    if (!usable_file_name(m_app_name))
        return Error{"the login item has no usable application name: \"" + m_app_name + "\"", ErrorKind::Invalid};
    std::string config;
    if (m_environment.config_folder) {
        config = m_environment.config_folder();
    } else if (std::string home = m_environment.home_folder ? m_environment.home_folder() : std::string();
               !home.empty()) {
        config = home + "/.config";
    }
    if (config.empty() || !config.starts_with('/'))
        return Error{"no configuration folder for the autostart entry", ErrorKind::Absent};
    while (config.size() > 1 && config.ends_with('/'))
        config.pop_back();
    return config + "/autostart/" + m_app_name + ".desktop";
}

Result<bool> LoginItemService::login_item_enabled() const
{
    PLOVET_TRY_ASSIGN(const std::string path, launch_agent_path());
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return true;
    int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return false;
    return Error{"cannot look at " + path + ": " + base::system_error_text(error)};
}

Outcome LoginItemService::enable_login_item() const
{
    PLOVET_TRY_ASSIGN(const std::string program,
                      m_environment.executable_path
                          ? m_environment.executable_path()
                          : Result<std::string>(Error{"no executable path", ErrorKind::Absent}));
    if (!program.starts_with('/'))
        return Error{"the executable path " + program + " is not absolute", ErrorKind::Invalid};
    struct stat program_info {};
    if (::stat(program.c_str(), &program_info) != 0)
        return Error{"the executable path " + program + " does not exist"};

    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), m_config.args.begin(), m_config.args.end());
    PLOVET_TRY_ASSIGN(const std::string plist, launch_agent_plist(m_app_name, arguments));
    PLOVET_TRY_ASSIGN(const std::string entry, autostart_desktop_entry(m_app_name, arguments));

    // A write that fails is said in one line: the program runs on, but the user learns why
    // it does not start at login. A missing Library is no failure: it is not there on Linux.
    if (Outcome written = write_autostart_entry(entry); !written.ok()) {
        base::print_stderr(m_app_name + ": could not write the autostart entry: " + written.error().text + "\n");
        return written;
    }
    bool no_library = false;
    Outcome written = write_launch_agent(plist, no_library);
    if (!written.ok() && !no_library)
        base::print_stderr(m_app_name + ": could not write the launch agent: " + written.error().text + "\n");
    return written;
}

Outcome LoginItemService::write_autostart_entry(const std::string& content) const
{
    PLOVET_TRY_ASSIGN(const std::string file, autostart_entry_path());
    const std::string folder = file.substr(0, file.rfind('/'));

    // An entry of the user's own, or of an earlier start, is left as it is.
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0)
        return Outcome::success();
    if (int error = errno; error != ENOENT)
        return Error{"cannot look at " + file + ": " + base::system_error_text(error)};

    PLOVET_TRY_ASSIGN(const auto created, make_folders(folder));
    auto remove_created = [&] {
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            ::rmdir(it->c_str());
    };

    // Written under a hidden name that no desktop reads and moved into place in one step:
    // the entry is there whole or not at all. One that another start placed meanwhile stays.
    const base::AtomicWriteResult written =
        base::write_file_atomically(file, content,
                                    {.if_exists = base::IfExists::Keep, .durability = base::Durability::Synced});
    if (!written.ok()) {
        remove_created();
        return Error{base::atomic_write_failure_text(written, file)};
    }
    return Outcome::success();
}

Outcome LoginItemService::write_launch_agent(const std::string& content, bool& no_library) const
{
    PLOVET_TRY_ASSIGN(const std::string file, launch_agent_path());
    const std::string folder = file.substr(0, file.rfind('/'));

    // Only LaunchAgents itself is created: a missing Library means this is no place for it.
    bool created_folder = false;
    if (::mkdir(folder.c_str(), 0777) == 0) {
        created_folder = true;
    } else if (int error = errno; error != EEXIST) {
        no_library = error == ENOENT;
        return Error{"cannot create " + folder + ": " + base::system_error_text(error)};
    }

    // The file counts as enabled as soon as it exists, so it is written under a hidden name
    // and moved into place whole: a failed write, or an end half way, leaves no file that
    // would stop every later start from trying again. An existing file is replaced, as
    // truncating it would: its content is never read.
    const base::AtomicWriteResult written =
        base::write_file_atomically(file, content,
                                    {.if_exists = base::IfExists::Replace, .durability = base::Durability::Synced});
    if (!written.ok()) {
        if (created_folder)
            ::rmdir(folder.c_str());
        return Error{base::atomic_write_failure_text(written, file)};
    }
    return Outcome::success();
}

}  // namespace shell
