// Link to the companion program over plain HTTP on 127.0.0.1: each visible window's live view text,
// the row tooltip's on-demand text, and fire-and-forget POSTs, all on one worker thread.
//
// [SECTION] Link state (under g_link_lock)
// [SECTION] Worker and request handles
// [SECTION] Render thread
// [SECTION] Worker
//
// The render thread never waits on the network: it queues POSTs, publishes paths and the poll mask,
// and copies answers under g_link_lock, which is held only for copies, swaps and counters.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"
#include "platform/thread.h"

struct CompanionPost {
    std::string path;
    std::string body;
};

// [SECTION] Link state (under g_link_lock)

extern std::mutex g_link_lock;
extern std::string g_view_request_paths[4]; // each window's GET path; empty: not polled
extern std::string g_view_texts[4];         // body of each window's last answer with status 200
extern uint32_t g_live_response_seq[4];     // counts the bodies stored per window
extern uint8_t g_view_text_ok[4];           // the window's last GET succeeded; a failure clears all four
extern uint8_t g_companion_online;          // the last polling cycle had a success and no failure
extern std::vector<CompanionPost> g_companion_posts;
extern std::string g_single_get_path; // the row tooltip's on-demand GET; empty: none
extern std::string g_single_get_text;
extern uint32_t g_single_get_seq;
extern uint64_t g_single_get_ms; // tick of the last successful on-demand GET; 0 asks at once

// Every field above back to empty and zero (load and tests).
void reset_companion_link_state();

// [SECTION] Worker and request handles

extern std::mutex g_request_handle_lock;
extern std::atomic<int32_t> g_companion_worker_running;
extern platform::Thread* g_companion_worker_thread;
extern void* g_companion_request_handle; // under g_request_handle_lock: the transaction in flight
// The worker's pause between cycles; woken by unload, after the run flag is cleared.
extern platform::Wakeup g_companion_wakeup;
// Load starts the worker unless this is 0 (tests of the rest of the add-on run without a peer).
extern uint8_t g_companion_worker_autostart;

// Where the companion answers: 127.0.0.1:47321. Tests point it at their own server.
extern platform::HttpEndpoint g_companion_endpoint;
constexpr uint16_t k_companion_port = 47321;

constexpr char k_companion_user_agent[] = "QEL-Kestrix/2.2";
constexpr char k_companion_headers[] = "X-QEL: 1\r\nContent-Type: application/json\r\n";
// A larger answer is no answer: the window keeps its previous text rather than showing a cut one.
constexpr size_t k_companion_body_limit = 4u * 1024u * 1024u;

// Aborts an in-flight request so that a blocked worker returns. Call it with g_request_handle_lock
// held, on a handle just taken from its published place: the transaction frees it only after taking
// that lock and finding it gone.
void close_request_handle(void* handle);

// [SECTION] Render thread

void queue_companion_post(const char* path, const std::string& body);
// Rebuilds the live-data GET path of the window swapped in. A player, compare player or skill key
// that is not a plain agent id (digits; a skill key may have one ":") leaves the path empty, so no
// request is sent for it.
void update_view_request_path();
// The path update_view_request_path would store (no lock, nothing stored).
std::string build_view_request_path();
// An agent id as a request path may carry it: empty or decimal digits only.
bool plain_agent_id(std::string_view s);

// Rebuilds the live-view request paths of window 1 and of every used window.
void refresh_all_window_requests();

// A JSON string literal of `text`: quotes, backslashes and control bytes escaped.
std::string json_string(std::string_view text);

// The body of the "/api/design" POST for a design key: {"theme":"<key>"} without blanks. The key is
// written as it is (no JSON escaping): pass only a key of k_design_keys.
std::string build_design_post_body(std::string_view key);

// Protocol version read from the newest companion answer of any window (1 for an answer without a
// "PV" record); 0 until the first answer. A change raises g_requery_all.
extern int32_t g_companion_version;

// What the link state says about one window's answer.
struct CompanionAnswer {
    uint8_t ok = 0;     // the window's last GET succeeded
    uint8_t online = 0; // the worker's last cycle had a successful GET and no failure
    uint32_t seq = 0;   // the window's answer number
};

// The meter window's view of the link (installed as its answer reader): flags and answer number of
// `window` and, when the number differs from `handled_seq` or `copy_always` is set, its stored text.
bool read_companion_answer(int32_t window, uint32_t handled_seq, bool copy_always, CompanionAnswer& out,
                           std::string& text);

// [SECTION] Worker

// One transaction against g_companion_endpoint; true only for status 200. `out` (optional) gets the
// body whatever the status, and is left alone when the transaction failed or the body was too large.
bool send_companion_request(const char* verb, std::string_view path, std::string_view body, std::string* out);

constexpr uint32_t k_cycle_clean_sleep_ms = 100;
constexpr uint32_t k_cycle_failed_sleep_ms = 400;
constexpr uint32_t k_cycle_idle_sleep_ms = 300;
constexpr uint64_t k_single_get_interval_ms = 300;

// One cycle of the worker: POSTs, the window GETs, the on-demand GET, the online flag. Returns how
// long the worker sleeps before the next one.
uint32_t run_companion_cycle();
// The thread: cycles while g_companion_worker_running is set, pausing on g_companion_wakeup.
void run_companion_worker(void* arg);
