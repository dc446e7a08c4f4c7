#include "shell/services/login_item.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "shell/utf8.h"

namespace shell {

namespace {

std::string errno_text(int error)
{
    return std::strerror(error);
}

// Owns a file descriptor; close() reports the outcome, the destructor only cleans up.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

    // Gives 0 or the errno of a failed close.
    int close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// XML 1.0 allows no C0 control but tab, line feed and carriage return, and not the two
// non-characters U+FFFE and U+FFFF; nothing escapes them.
bool allowed_in_xml(std::string_view text)
{
    if (!is_valid_utf8(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
        if (byte == 0xEF && text.substr(i, 3) == "\xEF\xBF\xBE")
            return false;
        if (byte == 0xEF && text.substr(i, 3) == "\xEF\xBF\xBF")
            return false;
    }
    return true;
}

// Ampersand and less-than become entities. A greater-than is left as it is, except after
// "]]", where character data would otherwise end the document's well-formedness. A carriage
// return becomes a character reference: XML readers turn a literal one into a line feed.
std::string xml_character_data(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>' && out.ends_with("]]"))
            out += "&gt;";
        else if (c == '\r')
            out += "&#13;";
        else
            out += c;
    }
    return out;
}

std::string account_home_folder()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? std::size_t(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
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

Result<std::string> system_executable_path()
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath("/proc/self/exe", nullptr),
                                                         &std::free);
    if (!resolved)
        return Error{"cannot resolve the program's executable path: " + errno_text(errno)};
    return std::string(resolved.get());
}

bool usable_file_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Gives 0 or the errno of the failed write.
int write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

}  // namespace

LoginItemEnvironment system_login_item_environment()
{
    return {system_home_folder, system_executable_path};
}

Result<std::string> launch_agent_plist(std::string_view name, const std::vector<std::string>& args)
{
    if (!allowed_in_xml(name))
        return Error{"the application name cannot be written in a property list"};
    std::string arguments;
    for (const auto& arg : args) {
        if (!allowed_in_xml(arg))
            return Error{"the argument " + arg + " cannot be written in a property list"};
        arguments += "<string>" + xml_character_data(arg) + "</string>";
    }
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n"
               "  <dict>\n"
               "  <key>Label</key>\n"
               "  <string>") +
           xml_character_data(name) +
           "</string>\n"
           "  <key>ProgramArguments</key>\n"
           "  <array>" +
           arguments +
           "</array>\n"
           "  <key>RunAtLoad</key>\n"
           "  <true/>\n"
           "  </dict>\n"
           "</plist>";
}

void LoginItemService::attach(App& app)
{
    m_app_name = app.config().identity.product_name;
}

Result<std::string> LoginItemService::launch_agent_path() const
{
    if (!usable_file_name(m_app_name))
        return Error{"the login item has no usable application name: \"" + m_app_name + "\""};
    std::string home = m_environment.home_folder ? m_environment.home_folder() : std::string();
    if (home.empty())
        return Error{"no home folder for the login item"};
    return home + "/Library/LaunchAgents/" + m_app_name + ".plist";
}

Result<bool> LoginItemService::login_item_enabled() const
{
    auto path = launch_agent_path();
    if (!path.ok())
        return path.error();
    struct stat info {};
    if (::stat(path.value().c_str(), &info) == 0)
        return true;
    int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return false;
    return Error{"cannot look at " + path.value() + ": " + errno_text(error)};
}

Outcome LoginItemService::enable_login_item() const
{
    if (m_config.launcher != LauncherKind::LaunchAgent)
        return Error{"only a launch agent can start the program at login here"};

    auto executable = m_environment.executable_path ? m_environment.executable_path()
                                                    : Result<std::string>(Error{"no executable path"});
    if (!executable.ok())
        return executable.error();
    const std::string& program = executable.value();
    if (!program.starts_with('/'))
        return Error{"the executable path " + program + " is not absolute"};
    struct stat program_info {};
    if (::stat(program.c_str(), &program_info) != 0)
        return Error{"the executable path " + program + " does not exist"};

    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), m_config.args.begin(), m_config.args.end());
    auto content = launch_agent_plist(m_app_name, arguments);
    if (!content.ok())
        return content.error();

    auto path = launch_agent_path();
    if (!path.ok())
        return path.error();
    const std::string& file = path.value();
    const std::string folder = file.substr(0, file.rfind('/'));

    // Only LaunchAgents itself is created: a missing Library means this is no place for it.
    bool created_folder = false;
    if (::mkdir(folder.c_str(), 0777) == 0)
        created_folder = true;
    else if (int error = errno; error != EEXIST)
        return Error{"cannot create " + folder + ": " + errno_text(error)};

    // The file counts as enabled as soon as it exists, so a failed write must not leave
    // one behind: it would stop every later start from trying again.
    auto give_up = [&](const std::string& what, int error) -> Outcome {
        ::unlink(file.c_str());
        if (created_folder)
            ::rmdir(folder.c_str());
        return Error{"cannot " + what + " " + file + ": " + errno_text(error)};
    };

    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        int error = errno;
        if (created_folder)
            ::rmdir(folder.c_str());
        return Error{"cannot create " + file + ": " + errno_text(error)};
    }
    if (int error = write_all(fd.get(), content.value()); error != 0) {
        fd.close();
        return give_up("write", error);
    }
    if (int error = fd.close(); error != 0)
        return give_up("close", error);
    return Outcome::success();
}

}  // namespace shell
