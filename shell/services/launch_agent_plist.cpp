#include "shell/services/launch_agent_plist.h"

#include "base/utf8.h"

namespace shell {

namespace {

// XML 1.0 allows no C0 control but tab, line feed and carriage return, and not the two
// non-characters U+FFFE and U+FFFF; nothing escapes them.
bool allowed_in_xml(std::string_view text)
{
    if (!base::is_valid_utf8(text))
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

}  // namespace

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

}  // namespace shell
