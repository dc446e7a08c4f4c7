#pragma once

#include <string>
#include <string_view>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace base {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// clang 14 (the fuzz build's compiler) lacks the builtin that std::source_location needs;
// these two it has.
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE())
    {
        return SourceLocation(file, line);
    }
    constexpr const char* file_name() const { return m_file; }
    constexpr unsigned line() const { return m_line; }

private:
    constexpr SourceLocation(const char* file, unsigned line) : m_file(file), m_line(line) {}
    const char* m_file;
    unsigned m_line;
};
#endif

// Ends the process at once, without unwinding or clean-up: a report naming the thread, the
// source location and the message goes to standard error, then the process aborts.
[[noreturn]] void fatal(std::string_view message,
                        SourceLocation where = SourceLocation::current());

// The name of the calling thread as failure reports show it ("main" on the main thread).
std::string current_thread_name();

}  // namespace base
