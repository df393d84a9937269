/*
 * Runs a procedure on a std::thread with a wait that can time out, which std::thread::join lacks,
 * and gives workers a sleep that can be interrupted. The new thread sets a flag under the mutex
 * once its procedure returns; wait_thread waits for that flag and only then joins. The handle must
 * outlive the thread, because the thread touches its mutex and condition variable at the end.
 */
#include "platform/thread.h"

#include "platform/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace platform {

struct Thread {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;
};

Thread* start_thread(ThreadProc proc, void* arg)
{
    Thread* t = new (std::nothrow) Thread;
    if (!t)
        return nullptr;
    try {
        t->thread = std::thread([t, proc, arg] {
            proc(arg);
            std::lock_guard<std::mutex> lock(t->mutex);
            t->ended = true;
            t->ended_cv.notify_all();
        });
    } catch (...) {
        // No thread came into being, so nothing else refers to t.
        delete t;
        return nullptr;
    }
    return t;
}

bool wait_thread(Thread* t, uint32_t timeout_ms)
{
    // No thread counts as an ended one.
    if (!t)
        return true;
    {
        std::unique_lock<std::mutex> lock(t->mutex);
        if (timeout_ms == k_wait_forever)
            t->ended_cv.wait(lock, [t] { return t->ended; });
        else if (!t->ended_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [t] { return t->ended; }))
            return false;
    }
    // The join is short, as the procedure has already returned. A repeated wait finds the thread
    // no longer joinable and just returns true.
    if (t->thread.joinable())
        t->thread.join();
    return true;
}

void close_thread(Thread* t)
{
    if (!t)
        return;
    if (t->thread.joinable()) {
        // Only an ended thread may be closed; one still running is leaked on purpose.
        std::unique_lock<std::mutex> lock(t->mutex);
        if (!t->ended)
            return;
        // The mutex is a member of t and must not be locked when t is deleted.
        lock.unlock();
        t->thread.join();
    }
    delete t;
}

bool sleep_unless_woken(Wakeup& wakeup, uint32_t ms)
{
    // A sleep of 500 ms becomes 1 ms and 0 stays 0, so a worker's loop still yields while the
    // clock stands still.
    if (manual_clock_installed())
        ms = ms ? 1 : 0;
    std::unique_lock<std::mutex> lock(wakeup.lock);
    return wakeup.cv.wait_for(lock, std::chrono::milliseconds(ms), [&wakeup] { return wakeup.woken; });
}

void wake(Wakeup& wakeup)
{
    {
        std::lock_guard<std::mutex> lock(wakeup.lock);
        // The flag is kept, not just signalled, so a wake that comes before the sleep starts is
        // not lost.
        wakeup.woken = true;
    }
    wakeup.cv.notify_all();
}

void reset_wakeup(Wakeup& wakeup)
{
    std::lock_guard<std::mutex> lock(wakeup.lock);
    wakeup.woken = false;
}

} // namespace platform
