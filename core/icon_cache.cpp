/*
 * Holds the icon worker's lock, run flag and handles.
 */
#include "core/icon_cache.h"

std::mutex g_icon_lock;
std::atomic<int32_t> g_icon_worker_running{0};
platform::Thread* g_icon_worker_thread = nullptr;
void* g_icon_request_handle = nullptr;
bool g_icon_index_loaded = false;

void clear_icon_state()
{
    // The caller must not already hold this lock: std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(g_icon_lock);
}
