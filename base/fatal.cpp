/*
 * Ends the process with a report that names the calling thread, the source file and line, and the
 * message. The report goes to standard error and the process then aborts.
 */
#include "base/fatal.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace base {

std::string current_thread_name()
{
    // The kernel names the main thread after the executable; reports call it "main".
    if (syscall(SYS_gettid) == getpid())
        return "main";
    // The buffer holds the kernel's 15-character limit plus the terminating NUL.
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
        return "<unnamed>";
    return name;
}

void fatal(std::string_view message, SourceLocation where)
{
    std::string report = "thread '" + current_thread_name() + "' panicked at " +
                         where.file_name() + ":" + std::to_string(where.line()) + ":\n" +
                         std::string(message) + "\n";
    // abort does not flush stdio buffers, so pending standard output is flushed first and appears
    // before the report.
    std::fflush(stdout);
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace base
