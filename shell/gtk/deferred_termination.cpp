/*
 * While an object lives, SIGTERM, SIGINT and SIGHUP only record their number; destruction restores
 * the earlier handlers, then raises the last recorded signal.
 */
#include "shell/gtk/deferred_termination.h"

namespace shell::gtk {

namespace {

volatile std::sig_atomic_t noted_signal = 0;

void note_signal(int number)
{
    noted_signal = number;
}

}  // namespace

DeferredTermination::DeferredTermination()
{
    struct sigaction noting {};
    noting.sa_handler = note_signal;
    sigemptyset(&noting.sa_mask);
    // System calls interrupted by a recorded signal resume instead of failing.
    noting.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(deferred_signals); ++i)
        sigaction(deferred_signals[i], &noting, &m_earlier[i]);
}

DeferredTermination::~DeferredTermination()
{
    for (std::size_t i = 0; i < std::size(deferred_signals); ++i)
        sigaction(deferred_signals[i], &m_earlier[i], nullptr);
    if (const int number = noted_signal) {
        // Cleared before raising, so a later object does not raise it again.
        noted_signal = 0;
        std::raise(number);
    }
}

}  // namespace shell::gtk
