#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

// What a page posts through the bridge: {cmd, args, key}. A part of another type, or one
// that is missing, reads as empty (no arguments: an empty object).
struct PageMessage {
    std::string name;
    std::string key;
    nlohmann::json args = nlohmann::json::object();
};

// Reads the JSON text of the posted object; text that is not a JSON object gives an empty
// message, which the permission check and the dispatcher then answer like any other.
PageMessage read_page_message(std::string_view json_text);

}  // namespace shell
