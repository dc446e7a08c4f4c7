#include "shell/key_codes.h"

namespace shell {

std::string_view key_code_name(KeyCode)
{
    return {};
}

std::optional<KeyCode> key_code_from_name(std::string_view)
{
    return std::nullopt;
}

}  // namespace shell
