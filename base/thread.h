#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

namespace base {

// A named thread with a chosen stack size. Joining is explicit; a thread that is never
// joined is detached when its handle goes away.
class Thread {
public:
    static Result<Thread> spawn(std::string name, std::size_t stack_size,
                                std::function<void()> body);

    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&&) = delete;
    ~Thread();

    // Waits for the thread to end.
    Outcome join();

    struct Start;  // what the new thread runs, handed over at its start

private:
    Thread() = default;
    pthread_t m_handle{};
    bool m_joinable = false;
};

}  // namespace base
