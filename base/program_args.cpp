/*
 * Reads the process's own arguments from /proc, where they are stored NUL-separated, and stops the
 * process if any argument is not UTF-8.
 */
#include "base/program_args.h"

#include <fstream>
#include <iterator>

#include "base/fatal.h"
#include "base/utf8.h"

namespace base {

std::vector<std::string> program_args()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    if (!file)
        fatal("cannot read the command line of this process from /proc/self/cmdline");
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    std::vector<std::string> args;
    std::size_t start = 0;
    // "prog\0-v\0" gives {"prog", "-v"}: the trailing NUL only moves start to the size, so it adds
    // no empty argument. "a\0\0b" still keeps the empty argument in the middle.
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!is_valid_utf8(args[i]))
            fatal("command-line argument " + std::to_string(i) + " is not valid UTF-8: \"" +
                  decode_utf8_lossy(args[i]) + "\"");
    }
    return args;
}

}  // namespace base
