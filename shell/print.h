#pragma once

#include <string_view>

namespace shell {

// Writes to standard output and flushes, so that each complete line goes out at once.
void print_stdout(std::string_view text);

}  // namespace shell
