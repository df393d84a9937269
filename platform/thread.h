// Threads with a timed join. A thread that is never joined is leaked, not detached, so that a worker
// stuck in a blocking call at unload cannot crash into freed state.
#pragma once
#include <cstdint>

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

} // namespace platform
