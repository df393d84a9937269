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

extern std::string g_view_request_paths[4]; // under g_link_lock: each window's live-data GET path
extern std::string g_single_get_path;       // under g_link_lock: the row tooltip's on-demand GET

void queue_companion_post(const char* path, const std::string& body);
// Rebuilds the live-data request path of the window swapped in.
void update_view_request_path();
void run_companion_worker(void* arg);
// Aborts an in-flight request so that a blocked worker returns.
void close_request_handle(void* handle);
