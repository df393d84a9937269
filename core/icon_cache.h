// Skill-icon cache and its download worker. (Start-up subset.)
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/thread.h"

extern std::mutex g_icon_lock;
extern std::atomic<int32_t> g_icon_worker_running;
extern platform::Thread* g_icon_worker_thread;
extern void* g_icon_request_handle;
extern bool g_icon_index_loaded;

// Empties the skill-id index, pending ids, download queue, the downloads-disabled flag (under
// g_icon_lock) and the first-sight map.
void clear_icon_state();
