/*
 * Keeps posts for the companion in a mutex-guarded queue and runs a worker loop that ends through
 * a flag.
 */
#include "core/companion_link.h"

#include "platform/clock.h"

std::mutex g_link_lock;
std::mutex g_request_handle_lock;
std::atomic<int32_t> g_companion_worker_running{0};
platform::Thread* g_companion_worker_thread = nullptr;
void* g_companion_request_handle = nullptr;
std::vector<CompanionPost> g_companion_posts;
std::string g_view_request_paths[4];
std::string g_single_get_path;

void update_view_request_path() {}

void queue_companion_post(const char* path, const std::string& body)
{
    // The path must not be null, since it is turned into a std::string here.
    std::lock_guard<std::mutex> lock(g_link_lock);
    g_companion_posts.push_back({path, body});
}

void run_companion_worker(void*)
{
    // The flag must be set before the thread starts, or the loop ends at once; once cleared, the
    // worker returns after at most one more sleep.
    while (g_companion_worker_running.load())
        platform::sleep_ms(10);
}

void close_request_handle(void*) {}
