/*
 * Reads typed arguments out of a command call's JSON args and builds the error text for a missing
 * or mistyped one. Each command_argument specialisation finds the key, reports it as missing when
 * absent, then checks the JSON type (and for u32 the range) before returning the value. Mistyped
 * values go through wrong_value: a non-empty ArgumentWording::expected replaces the detailed
 * reason with "expected …". Every error is ErrorKind::Invalid and begins "invalid args `key` for
 * command `name`".
 */
#include "shell/command_args.h"

#include <limits>

namespace shell {

namespace {

using nlohmann::json;

// The value's kind and, for scalars, the value itself, as in "invalid type: {this}, ...".
std::string unexpected_text(const json& value)
{
    // For scalars the text includes the value's dump. -3 gives "integer `-3`", and the string x
    // gives string "x", because dump keeps the quotes.
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case json::value_t::string:
        return "string " + value.dump();
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    default:
        return "binary data";
    }
}

Error argument_error(const CommandCall& call, std::string_view key, const ArgumentWording& wording,
                     const std::string& reason)
{
    // An empty wording.command falls back to the call's own name.
    const std::string command = wording.command.empty() ? call.name() : std::string(wording.command);
    return Error{"invalid args `" + std::string(key) + "` for command `" + command + "`: " + reason,
                 ErrorKind::Invalid};
}

// A value of the wrong type or out of range, worded as the caller asks.
Error wrong_value(const CommandCall& call, std::string_view key, const ArgumentWording& wording,
                  const std::string& reader_reason)
{
    if (!wording.expected.empty())
        return unexpected_command_argument(call, key, wording);
    return argument_error(call, key, wording, reader_reason);
}

const json* find_argument(const CommandCall& call, std::string_view key)
{
    const json& args = call.args();
    // Args that are not an object, such as null or an array, have no keys, so each lookup reports
    // a missing field.
    if (!args.is_object())
        return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

Error missing_argument(const CommandCall& call, std::string_view key, const ArgumentWording& wording)
{
    return argument_error(call, key, wording, "missing field `" + std::string(key) + "`");
}

}  // namespace

Error unexpected_command_argument(const CommandCall& call, std::string_view key, const ArgumentWording& wording)
{
    return argument_error(call, key, wording, "expected " + std::string(wording.expected));
}

template <>
Result<std::uint32_t> command_argument<std::uint32_t>(const CommandCall& call, std::string_view key,
                                                      const ArgumentWording& wording)
{
    const json* value = find_argument(call, key);
    if (!value)
        return missing_argument(call, key, wording);
    constexpr const char* expected = ", expected u32";
    // Parsed text gives non-negative integers as unsigned; values built in code may hold
    // them as signed, so the sign is checked on the value.
    if (value->is_number_integer()) {
        // For example, an unsigned 4294967296 fails, a signed -1 fails the sign check, and a
        // signed 7 passes.
        bool in_range = value->is_number_unsigned()
                            ? value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
                            : value->get<std::int64_t>() >= 0 &&
                                  value->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
        if (!in_range)
            return wrong_value(call, key, wording, "invalid value: " + unexpected_text(*value) + expected);
        // Reading as uint64 is exact here, because negatives were ruled out above.
        return std::uint32_t(value->get<std::uint64_t>());
    }
    // Floating values such as 3.0 are type errors; they are not converted.
    return wrong_value(call, key, wording, "invalid type: " + unexpected_text(*value) + expected);
}

template <>
Result<std::string> command_argument<std::string>(const CommandCall& call, std::string_view key,
                                                  const ArgumentWording& wording)
{
    const json* value = find_argument(call, key);
    if (!value)
        return missing_argument(call, key, wording);
    if (!value->is_string())
        return wrong_value(call, key, wording, "invalid type: " + unexpected_text(*value) + ", expected a string");
    return value->get<std::string>();
}

template <>
Result<json::object_t> command_argument<json::object_t>(const CommandCall& call, std::string_view key,
                                                        const ArgumentWording& wording)
{
    const json* value = find_argument(call, key);
    if (!value)
        return missing_argument(call, key, wording);
    if (!value->is_object())
        return wrong_value(call, key, wording, "invalid type: " + unexpected_text(*value) + ", expected a map");
    return value->get<json::object_t>();
}

}  // namespace shell
