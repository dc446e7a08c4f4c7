/*
 * Parses with exceptions off, so malformed text yields a discarded value rather than a throw, and
 * any non-object leaves the message empty; "args" is taken whatever its type.
 */
#include "shell/logic/page_message.h"

namespace shell {

PageMessage read_page_message(std::string_view json_text)
{
    PageMessage message;
    const nlohmann::json request = nlohmann::json::parse(json_text, nullptr, false);
    if (!request.is_object())
        return message;
    if (auto it = request.find("cmd"); it != request.end() && it->is_string())
        message.name = *it;
    if (auto it = request.find("key"); it != request.end() && it->is_string())
        message.key = *it;
    if (auto it = request.find("args"); it != request.end())
        message.args = *it;
    return message;
}

}  // namespace shell
