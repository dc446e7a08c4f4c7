#include "shell/services/desktop_entry.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"

namespace shell {

namespace {

// The characters that make an argument of an Exec key quoted, and those that need a
// backslash inside the quotes.
constexpr const char* exec_reserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr const char* quote_escaped = "\"`$\\";

// A desktop entry is UTF-8 text, one key a line; control characters have no place in a
// name or a command line.
bool allowed_in_desktop_entry(std::string_view text)
{
    if (!base::is_valid_utf8(text))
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

}  // namespace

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

}  // namespace shell
