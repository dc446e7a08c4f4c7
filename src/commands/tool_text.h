#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reading the text that lsof and kill write.
namespace plovet::commands {

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t code_point);

// The fields of valid UTF-8 text between runs of white space; white space at either end
// gives no empty field.
std::vector<std::string_view> split_white_space(std::string_view text);

// Valid UTF-8 text without leading and trailing white space.
std::string_view trim_white_space(std::string_view text);

// A tool's standard error as a message: decoded as UTF-8 with U+FFFD for invalid bytes,
// then trimmed.
std::string tool_message(std::string_view bytes);

// What a tool's run that a signal ended says when its standard error says nothing, for
// example "lsof was ended by signal 9".
std::string ended_by_signal(std::string_view tool, int signal);

}  // namespace plovet::commands
