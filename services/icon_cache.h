// Skill-icon cache: icons of the game's render server kept as files in "icons", the skill-id index
// "skillicons.txt", and the one icon worker that downloads icons and looks skills up over HTTPS.
//
// [SECTION] Shared state (under g_icon_lock)
// [SECTION] Paths and checks
// [SECTION] Render thread
// [SECTION] Worker
//
// g_icon_lock is held only for list and map operations, never during network access or file writes.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"
#include "platform/thread.h"

struct LoaderTexture;

struct IconCacheEntry {
    uint32_t skill_id = 0;
    std::string path; // render path; empty: no icon
};

// [SECTION] Shared state (under g_icon_lock)

extern std::mutex g_icon_lock;
extern std::atomic<uint8_t> g_icon_lock_ready;
extern std::map<uint32_t, std::string> g_skill_icon_paths;
extern std::vector<uint32_t> g_pending_skill_ids;  // at most 500, written by the streamer bar
extern std::vector<std::string> g_icon_download_queue; // at most 500
extern uint8_t g_icon_downloads_disabled;

// Render thread.
extern std::map<std::string, uint8_t, std::less<>> g_icon_first_sight;
extern bool g_icon_index_loaded;

extern std::atomic<int32_t> g_icon_worker_running;
extern platform::Thread* g_icon_worker_thread;
extern void* g_icon_request_handle; // under g_request_handle_lock
// The worker's pause between passes; woken by unload, after the run flag is cleared.
extern platform::Wakeup g_icon_wakeup;

// The game's servers (port 443, the system's proxy). Tests point them at their own server.
extern platform::HttpEndpoint g_render_server;
extern platform::HttpEndpoint g_api_server;

constexpr size_t k_icon_queue_cap = 500;
constexpr size_t k_pending_ids_cap = 500;
constexpr size_t k_lookup_batch = 100;
constexpr size_t k_icon_response_limit = 2u * 1024u * 1024u;
constexpr size_t k_icon_min_bytes = 64;
constexpr size_t k_icon_max_bytes = 1024u * 1024u;
// What is read of the index "skillicons.txt" (a line per skill looked up, some 60 bytes each): lines
// past it are not used, and an index as large gets no more lines.
constexpr size_t k_icon_index_max = 1024u * 1024u;

// Empties the skill-id index, pending ids, download queue, the downloads-disabled flag (under
// g_icon_lock) and the first-sight map.
void clear_icon_state();

// [SECTION] Paths and checks

// "/file/" + 1..64 letters or digits + "/" + 1..12 digits + ".png", else false.
bool valid_render_path(std::string_view path);
// "<add-on folder>/icons/<signature>_<file id>.png"; empty for a path that fails the check or
// without an add-on folder.
std::string build_icon_cache_path(std::string_view render_path);
std::string build_icon_index_path();
// 64 B to 1 MiB, the PNG signature, and "IEND" starting within the last 16 bytes.
bool plausible_png(std::string_view body);
// The results of a "/v2/skills" answer: every object with an id, with its icon's render path when
// the icon begins with `icon_prefix` and what follows passes the render-path check, else empty.
std::vector<IconCacheEntry> scan_skill_lookup(std::string_view body, std::string_view icon_prefix);

// [SECTION] Render thread

LoaderTexture* get_render_icon_texture(const char* texture_id, const char* render_path);
// Starts the icon worker when none was started in this load (and autostart is on: tests of the rest
// of the add-on run without it).
void ensure_icon_worker();
extern uint8_t g_icon_worker_autostart;

// [SECTION] Worker

// One HTTPS GET; true when an answer arrived (any status). The body is cut past 2 MiB.
bool fetch_https(const platform::HttpEndpoint& server, std::string_view path, std::string* body, int32_t* status);

// The worker's state between passes.
struct IconWorkerState {
    int32_t download_failures = 0; // consecutive transport failures
    int32_t lookup_retries = 0;
};
// One pass: a download, then a lookup batch. Returns how long to sleep before the next pass.
uint32_t run_icon_worker_pass(IconWorkerState& state);
void run_icon_worker(void* arg);
