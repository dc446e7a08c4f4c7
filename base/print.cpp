/*
 * Writes text to standard output or standard error and flushes it straight away.
 */
#include "base/print.h"

#include <cstdio>

namespace base {

void print_stdout(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void print_stderr(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace base
