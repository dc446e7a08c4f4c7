#pragma once

#include <source_location>
#include <string_view>

namespace shell {

// Ends the process at once, without unwinding or clean-up: a report naming the thread, the
// source location and the message goes to standard error, then the process aborts.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// The name of the calling thread as failure reports show it ("main" on the main thread).
std::string current_thread_name();

}  // namespace shell
