/*
 * Starts named pthreads with a chosen stack size. spawn packs the name and body into a heap Start
 * that the new thread takes over and frees. The handle then joins the thread or detaches it when
 * destroyed.
 */
#include "base/thread.h"

#include "base/system_error.h"

namespace base {

struct Thread::Start {
    std::string name;
    std::function<void()> body;
};

namespace {

void* thread_main(void* arg)
{
    // The thread owns Start from here on, so it is freed when thread_main returns.
    std::unique_ptr<Thread::Start> start(static_cast<Thread::Start*>(arg));
    // The kernel keeps at most 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

}  // namespace

Result<Thread> Thread::spawn(std::string name, std::size_t stack_size, std::function<void()> body)
{
    pthread_attr_t attr;
    if (int error = pthread_attr_init(&attr))
        return Error{system_error_text(error)};
    auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
    Thread thread;
    // A stack-size error skips pthread_create and is reported the same way as a creation error.
    int error = pthread_attr_setstacksize(&attr, stack_size);
    if (error == 0)
        error = pthread_create(&thread.m_handle, &attr, thread_main, start.get());
    pthread_attr_destroy(&attr);
    if (error)
        return Error{system_error_text(error) + " (os error " + std::to_string(error) + ")"};
    // Ownership passes to the new thread only once creation succeeded; on every failure path the
    // unique_ptr frees Start.
    start.release();
    // Set only after creation, so the destructor never detaches a handle that pthread_create did
    // not fill.
    thread.m_joinable = true;
    return thread;
}

Thread::Thread(Thread&& other) noexcept
    : m_handle(other.m_handle), m_joinable(other.m_joinable)
{
    // The moved-from handle must not detach the thread the new handle now owns.
    other.m_joinable = false;
}

Thread::~Thread()
{
    if (m_joinable)
        pthread_detach(m_handle);
}

Outcome Thread::join()
{
    if (!m_joinable)
        return Error{"the thread was already joined"};
    // Cleared before the call, so even a failed join is neither attempted again nor detached
    // later.
    m_joinable = false;
    if (int error = pthread_join(m_handle, nullptr))
        return Error{system_error_text(error)};
    return Outcome::success();
}

}  // namespace base
