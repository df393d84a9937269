// Link to the companion program: queued POSTs and the worker that polls the live view texts.
// (Start-up subset: the queue is kept, nothing is sent yet.)
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread.h"

struct CompanionPost {
    std::string path;
    std::string body;
};

extern std::mutex g_link_lock;
extern std::mutex g_request_handle_lock;
extern std::atomic<int32_t> g_companion_worker_running;
extern platform::Thread* g_companion_worker_thread;
extern void* g_companion_request_handle;
extern std::vector<CompanionPost> g_companion_posts; // under g_link_lock

void queue_companion_post(const char* path, const std::string& body);
void run_companion_worker(void* arg);
// Aborts an in-flight request so that a blocked worker returns.
void close_request_handle(void* handle);
