#pragma once

#include <string_view>

namespace base {

// Writes to standard output and flushes, so that each complete line goes out at once.
void print_stdout(std::string_view text);

// The same for standard error, where the program reports what it could not do.
void print_stderr(std::string_view text);

}  // namespace base
