#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/command.h"
#include "shell/result.h"

namespace shell {

// How the reply to a bad argument words it, for a module whose replies have their own words:
// the command under another name, and a wrong value as "expected {expected}".
struct ArgumentWording {
    std::string_view command;   // empty: the call's own name
    std::string_view expected;  // empty: as a JSON reader words it
};

// Reads one key of a page call's argument object as T. A missing key or a value of another
// type gives "invalid args `{key}` for command `{command}`: {reason}", the reason worded as a
// JSON reader words it ("missing field `pid`", "invalid type: string \"12\", expected u32").
// Other keys of the object are not looked at; an argument value that is not an object has
// no keys.
template <class T>
Result<T> command_argument(const CommandCall& call, std::string_view key, const ArgumentWording& wording = {});

// An integer from 0 to 4294967295; a negative, fractional or larger number is refused.
template <>
Result<std::uint32_t> command_argument<std::uint32_t>(const CommandCall& call, std::string_view key,
                                                      const ArgumentWording& wording);

// A JSON string, exactly as sent.
template <>
Result<std::string> command_argument<std::string>(const CommandCall& call, std::string_view key,
                                                  const ArgumentWording& wording);

// A JSON object, whatever its keys.
template <>
Result<nlohmann::json::object_t> command_argument<nlohmann::json::object_t>(const CommandCall& call,
                                                                            std::string_view key,
                                                                            const ArgumentWording& wording);

// The error of an argument that is there but wrong in a way the reader does not see:
// "invalid args `{key}` for command `{command}`: expected {wording.expected}".
Error unexpected_command_argument(const CommandCall& call, std::string_view key, const ArgumentWording& wording);

}  // namespace shell
