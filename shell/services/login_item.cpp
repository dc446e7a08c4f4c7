#include "shell/services/login_item.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/atomic_file.h"
#include "base/print.h"
#include "base/system_error.h"
#include "base/utf8.h"

namespace shell {

namespace {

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
        return Error{"cannot resolve the program's executable path: " + system_error_text(errno)};
    return std::string(resolved.get());
}

bool usable_file_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The characters that make an argument of an Exec key quoted, and those that need a
// backslash inside the quotes.
constexpr const char* exec_reserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr const char* quote_escaped = "\"`$\\";

// A desktop entry is UTF-8 text, one key a line; control characters have no place in a
// name or a command line.
bool allowed_in_desktop_entry(std::string_view text)
{
    if (!is_valid_utf8(text))
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The escaping of a string value, applied after the Exec quoting: backslashes doubled.
std::string desktop_string(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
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
            return Error{"cannot create " + part + ": " + system_error_text(error)};
        }
    }
    return created;
}

}  // namespace

LoginItemEnvironment system_login_item_environment()
{
    return {system_home_folder, system_executable_path, system_config_folder};
}

Result<std::string> launch_agent_plist(std::string_view name, const std::vector<std::string>& args)
{
    if (!allowed_in_xml(name))
        return Error{"the application name cannot be written in a property list", ErrorKind::Invalid};
    std::string arguments;
    for (const auto& arg : args) {
        if (!allowed_in_xml(arg))
            return Error{"the argument " + arg + " cannot be written in a property list", ErrorKind::Invalid};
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

Result<std::string> desktop_exec_value(const std::vector<std::string>& args)
{
    if (args.empty())
        return Error{"a desktop entry needs a program to run", ErrorKind::Invalid};
    std::string command;
    for (const auto& arg : args) {
        if (!allowed_in_desktop_entry(arg))
            return Error{"the argument " + arg + " cannot be written in a desktop entry", ErrorKind::Invalid};
        const bool quoted = arg.empty() || arg.find_first_of(exec_reserved) != std::string::npos;
        if (!command.empty())
            command += ' ';
        if (quoted)
            command += '"';
        for (char c : arg) {
            if (c == '%')
                command += '%';  // "%%" is a literal percent sign, not a field code
            else if (quoted && std::strchr(quote_escaped, c))
                command += '\\';
            command += c;
        }
        if (quoted)
            command += '"';
    }
    return desktop_string(command);
}

Result<std::string> autostart_desktop_entry(std::string_view name, const std::vector<std::string>& args)
{
    if (!allowed_in_desktop_entry(name))
        return Error{"the application name cannot be written in a desktop entry", ErrorKind::Invalid};
    PLOVET_TRY_ASSIGN(const std::string exec, desktop_exec_value(args));
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + desktop_string(name) + "\n"
           "Exec=" + exec + "\n"
           "Terminal=false\n";
}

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
    return Error{"cannot look at " + path + ": " + system_error_text(error)};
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
        print_stderr(m_app_name + ": could not write the autostart entry: " + written.error().text + "\n");
        return written;
    }
    bool no_library = false;
    Outcome written = write_launch_agent(plist, no_library);
    if (!written.ok() && !no_library)
        print_stderr(m_app_name + ": could not write the launch agent: " + written.error().text + "\n");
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
        return Error{"cannot look at " + file + ": " + system_error_text(error)};

    PLOVET_TRY_ASSIGN(const auto created, make_folders(folder));
    auto remove_created = [&] {
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            ::rmdir(it->c_str());
    };

    // Written under a hidden name that no desktop reads and moved into place in one step:
    // the entry is there whole or not at all. One that another start placed meanwhile stays.
    const AtomicWriteResult written =
        write_file_atomically(file, content, {.if_exists = IfExists::Keep, .durability = Durability::Synced});
    if (!written.ok()) {
        remove_created();
        return Error{atomic_write_failure_text(written, file)};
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
        return Error{"cannot create " + folder + ": " + system_error_text(error)};
    }

    // The file counts as enabled as soon as it exists, so it is written under a hidden name
    // and moved into place whole: a failed write, or an end half way, leaves no file that
    // would stop every later start from trying again. An existing file is replaced, as
    // truncating it would: its content is never read.
    const AtomicWriteResult written =
        write_file_atomically(file, content, {.if_exists = IfExists::Replace, .durability = Durability::Synced});
    if (!written.ok()) {
        if (created_folder)
            ::rmdir(folder.c_str());
        return Error{atomic_write_failure_text(written, file)};
    }
    return Outcome::success();
}

}  // namespace shell
