// Threads with a timed join, and the pause of a worker that unload can cut short. A thread that is
// never joined is leaked, not detached, so that a worker stuck in a blocking call at unload cannot
// crash into freed state.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

struct Thread;
using ThreadProc = void (*)(void* arg);

// Null when the thread cannot be created.
Thread* start_thread(ThreadProc proc, void* arg);
// Waits up to timeout_ms (UINT32_MAX: without limit); true once the thread has ended.
bool wait_thread(Thread* thread, uint32_t timeout_ms);
// Frees the handle of an ended thread (after a successful wait_thread).
void close_thread(Thread* thread);

constexpr uint32_t k_wait_forever = UINT32_MAX;

// A worker's pause between two passes, which another thread ends at once: without it, stopping a
// worker waits out its sleep (or the slice it sleeps in).
struct Wakeup {
    std::mutex lock;
    std::condition_variable cv;
    bool woken = false; // under lock
};
// Sleeps up to `ms` (as sleep_ms does: only briefly under the tests' manual clock) unless woken; true
// when woken.
bool sleep_unless_woken(Wakeup& wakeup, uint32_t ms);
// Ends the current sleep and every later one at once, until reset.
void wake(Wakeup& wakeup);
// Before the worker starts: its sleeps last again.
void reset_wakeup(Wakeup& wakeup);

} // namespace platform
