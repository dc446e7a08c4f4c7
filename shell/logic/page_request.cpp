#include "shell/page_request.h"

#include <algorithm>

namespace shell {

namespace {

// The deepest nesting of arrays and objects in a JSON text, strings skipped; stops counting
// past `limit`. Linear, no recursion, so any text is safe to measure.
std::size_t nesting_depth(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0, deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Error refused(const std::string& why)
{
    return Error{"Page call refused: " + why, ErrorKind::Invalid};
}

}  // namespace

Error oversized_page_request()
{
    return refused("the message is larger than the limit of " + std::to_string(page_request_size_limit) +
                   " bytes");
}

Result<PageRequest> parse_page_request(std::string_view text)
{
    if (text.size() > page_request_size_limit)
        return oversized_page_request();
    if (nesting_depth(text, page_request_depth_limit) > page_request_depth_limit)
        return refused("the message is nested deeper than " + std::to_string(page_request_depth_limit) +
                       " levels");
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    // JSON text never holds a raw NUL; the parser takes one for the end of its input.
    if (message.is_discarded() || text.find('\0') != std::string_view::npos)
        return refused("the message is not valid JSON");
    if (!message.is_object())
        return refused("the message is not an object");

    PageRequest request;
    auto name = message.find("cmd");
    if (name == message.end() || !name->is_string())
        return refused("the command name is not a text");
    request.name = *name;
    if (auto key = message.find("key"); key != message.end() && key->is_string())
        request.key = *key;
    if (auto args = message.find("args"); args != message.end())
        request.args = std::move(*args);
    return request;
}

}  // namespace shell
