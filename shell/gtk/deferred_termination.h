#pragma once

#include <csignal>
#include <iterator>

namespace shell::gtk {

// While one is alive, a request to end the program (SIGTERM, SIGINT, SIGHUP) is only noted.
// When it ends the earlier handlers come back and a noted request is raised again, so the
// program ends after the work in between is undone instead of in the middle of it.
class DeferredTermination {
public:
    DeferredTermination();
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

    static constexpr int deferred_signals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    struct sigaction m_earlier[std::size(deferred_signals)];
};

}  // namespace shell::gtk
