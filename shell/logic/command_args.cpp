#include "shell/command_args.h"

#include <limits>

namespace shell {

namespace {

using nlohmann::json;

// The value's kind and, for scalars, the value itself, as in "invalid type: {this}, ...".
std::string unexpected_text(const json& value)
{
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

Error argument_error(const CommandCall& call, std::string_view key, const std::string& reason)
{
    return Error{"invalid args `" + std::string(key) + "` for command `" + call.name() + "`: " + reason,
                 ErrorKind::Invalid};
}

const json* find_argument(const CommandCall& call, std::string_view key)
{
    const json& args = call.args();
    if (!args.is_object())
        return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

}  // namespace

template <>
Result<std::uint32_t> command_argument<std::uint32_t>(const CommandCall& call, std::string_view key)
{
    const json* value = find_argument(call, key);
    if (!value)
        return argument_error(call, key, "missing field `" + std::string(key) + "`");
    constexpr const char* expected = ", expected u32";
    // Parsed text gives non-negative integers as unsigned; values built in code may hold
    // them as signed, so the sign is checked on the value.
    if (value->is_number_integer()) {
        bool in_range = value->is_number_unsigned()
                            ? value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
                            : value->get<std::int64_t>() >= 0 &&
                                  value->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
        if (!in_range)
            return argument_error(call, key, "invalid value: " + unexpected_text(*value) + expected);
        return std::uint32_t(value->get<std::uint64_t>());
    }
    return argument_error(call, key, "invalid type: " + unexpected_text(*value) + expected);
}

template <>
Result<std::string> command_argument<std::string>(const CommandCall& call, std::string_view key)
{
    const json* value = find_argument(call, key);
    if (!value)
        return argument_error(call, key, "missing field `" + std::string(key) + "`");
    if (!value->is_string())
        return argument_error(call, key, "invalid type: " + unexpected_text(*value) + ", expected a string");
    return value->get<std::string>();
}

}  // namespace shell
