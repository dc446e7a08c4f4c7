#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/command.h"
#include "base/result.h"

namespace shell {

// Reads one key of a page call's argument object as T. A missing key or a value of another
// type gives "invalid args `{key}` for command `{command}`: {reason}", the reason worded as a
// JSON reader words it ("missing field `pid`", "invalid type: string \"12\", expected u32").
// Other keys of the object are not looked at; an argument value that is not an object has
// no keys.
template <class T>
Result<T> command_argument(const CommandCall& call, std::string_view key);

// An integer from 0 to 4294967295; a negative, fractional or larger number is refused.
template <>
Result<std::uint32_t> command_argument<std::uint32_t>(const CommandCall& call, std::string_view key);

// A JSON string, exactly as sent.
template <>
Result<std::string> command_argument<std::string>(const CommandCall& call, std::string_view key);

}  // namespace shell
