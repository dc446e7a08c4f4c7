#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace shell {

// A page call as the bridge sends it: the JSON text of {cmd, args, key}.
struct PageRequest {
    std::string name;
    nlohmann::json args = nlohmann::json::object();
    std::string key;  // empty when the page sent none
};

// Far above anything the pages send; a larger message is refused unread.
inline constexpr std::size_t page_request_size_limit = 8 * 1024 * 1024;
// Deeper values are refused before parsing: handlers walk arguments recursively.
inline constexpr std::size_t page_request_depth_limit = 128;

// The refusal of a message larger than the limit.
Error oversized_page_request();

// Reads one page call, or gives the text that the page's call is rejected with.
Result<PageRequest> parse_page_request(std::string_view text);

}  // namespace shell
