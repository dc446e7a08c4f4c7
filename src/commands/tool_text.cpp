/*
 * Reads the text that external tools write. tool_message decodes raw bytes lossily, so the result
 * is always valid UTF-8, then trims it. split_white_space and trim_white_space walk code points
 * with code_point_at, which needs that valid UTF-8.
 */
#include "commands/tool_text.h"

#include <cstdint>

#include "base/utf8.h"

namespace plovet::commands {

namespace {

// The code point at the start of valid UTF-8 text and its length in bytes.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// Trusts the lead byte and reads up to three more bytes without a length check, so the text must
// be valid UTF-8. Example: E2 80 83 gives (0x02 << 12) | (0x00 << 6) | 0x03 = U+2003, length 3.
CodePoint code_point_at(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return char32_t(std::uint8_t(text[at + i])); };
    char32_t b0 = byte(0);
    if (b0 < 0x80)
        return {b0, 1};
    if (b0 < 0xE0)
        return {(b0 & 0x1F) << 6 | (byte(1) & 0x3F), 2};
    if (b0 < 0xF0)
        return {(b0 & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3};
    return {(b0 & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F), 4};
}

}  // namespace

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::vector<std::string_view> split_white_space(std::string_view text)
{
    std::vector<std::string_view> fields;
    // npos means the walk is between fields. "a  b " gives ["a", "b"]: a run of spaces closes a
    // field only once, and trailing spaces open none.
    std::size_t field_start = std::string_view::npos;
    std::size_t at = 0;
    while (at < text.size()) {
        CodePoint c = code_point_at(text, at);
        if (is_white_space(c.value)) {
            if (field_start != std::string_view::npos)
                fields.push_back(text.substr(field_start, at - field_start));
            field_start = std::string_view::npos;
        } else if (field_start == std::string_view::npos) {
            field_start = at;
        }
        at += c.length;
    }
    if (field_start != std::string_view::npos)
        fields.push_back(text.substr(field_start));
    return fields;
}

std::string_view trim_white_space(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte that is not white space
    std::size_t at = 0;
    bool seen_text = false;
    while (at < text.size()) {
        CodePoint c = code_point_at(text, at);
        if (!is_white_space(c.value)) {
            if (!seen_text)
                begin = at;
            seen_text = true;
            end = at + c.length;
        }
        at += c.length;
    }
    // All white space or empty input gives an empty view rather than a zero-length slice at some
    // offset.
    return seen_text ? text.substr(begin, end - begin) : std::string_view();
}

std::string tool_message(std::string_view bytes)
{
    // The trimmed view points into the decoded text, so it is copied into a string within this
    // statement.
    return std::string(trim_white_space(base::decode_utf8_lossy(bytes)));
}

std::string ended_by_signal(std::string_view tool, int signal)
{
    return std::string(tool) + " was ended by signal " + std::to_string(signal);
}

}  // namespace plovet::commands
