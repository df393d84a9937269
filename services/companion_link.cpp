/*
 * Polls a companion program over HTTP on this machine for one text per window and delivers queued
 * posts to it. The render side turns the current view state into request paths and stores them
 * under g_link_lock; the worker copies them, runs the requests without that lock, then stores each
 * answer and raises a counter that read_companion_answer compares. A second lock guards the handle
 * of the running transfer, so an unload can abort it. The run flag must be set before the worker
 * starts, because its loop ends once it reads 0.
 */
#include "services/companion_link.h"

#include <cstdio>
#include <cstring>

#include "core/frame_state.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "platform/clock.h"

// [SECTION] Link state (under g_link_lock) ---------------------------------------------------------------

std::mutex g_link_lock;
// Indexed by window, 0 to 3, like the three arrays below; an empty path means the worker skips
// that window.
std::string g_view_request_paths[4];
std::string g_view_texts[4];
// Raised once per good answer, so a reader can tell a new text from one it has handled, even if
// the content is equal.
uint32_t g_live_response_seq[4] = {};
uint8_t g_view_text_ok[4] = {};
uint8_t g_companion_online = 0;
std::vector<CompanionPost> g_companion_posts;
std::string g_single_get_path;
std::string g_single_get_text;
uint32_t g_single_get_seq = 0;
// Tick time of the last successful single request; a failure leaves it unchanged.
uint64_t g_single_get_ms = 0;

void reset_companion_link_state()
{
    std::lock_guard<std::mutex> lock(g_link_lock);
    for (int i = 0; i < 4; ++i) {
        g_view_request_paths[i].clear();
        g_view_texts[i].clear();
        g_live_response_seq[i] = 0;
        g_view_text_ok[i] = 0;
    }
    g_companion_online = 0;
    g_companion_posts.clear();
    g_single_get_path.clear();
    g_single_get_text.clear();
    g_single_get_seq = 0;
    g_single_get_ms = 0;
}

// [SECTION] Worker and request handles -------------------------------------------------------------------

std::mutex g_request_handle_lock;
std::atomic<int32_t> g_companion_worker_running{0};
platform::Thread* g_companion_worker_thread = nullptr;
// The transfer in progress, or null; read and written under g_request_handle_lock.
void* g_companion_request_handle = nullptr;
platform::Wakeup g_companion_wakeup;
uint8_t g_companion_worker_autostart = 1;

platform::HttpEndpoint g_companion_endpoint = [] {
    platform::HttpEndpoint e;
    e.host = "127.0.0.1";
    e.port = k_companion_port;
    return e;
}();

// Call it with g_request_handle_lock held: send_companion_request must take that lock before it
// closes the transfer, so the handle cannot be closed in the middle of the abort.
void close_request_handle(void* handle) { platform::http_abort(static_cast<platform::HttpTransfer*>(handle)); }

// [SECTION] Render thread --------------------------------------------------------------------------------

int32_t g_companion_version = 0;

void queue_companion_post(const char* path, const std::string& body)
{
    std::lock_guard<std::mutex> lock(g_link_lock);
    g_companion_posts.push_back({path ? path : "", body});
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; as unsigned they are copied unchanged, which keeps UTF-8 intact.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string build_design_post_body(std::string_view key)
{
    // Escaped although every design key is a plain word: the body is JSON whatever reaches it.
    return "{\"theme\":" + json_string(key) + "}";
}

namespace {

bool digits_only(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Skill keys: empty, digits, or digits ":" digits.
bool plain_skill_key(std::string_view s)
{
    if (s.empty())
        return true;
    const size_t colon = s.find(':');
    if (colon == std::string_view::npos)
        return digits_only(s);
    // "12:3" passes; "12:" fails on its empty half, and "1:2:3" fails because the second half
    // still holds a colon.
    return digits_only(s.substr(0, colon)) && digits_only(s.substr(colon + 1));
}

bool owns_player_window_now() { return g_player_window_owner == g_active_window; }

std::string fight_value()
{
    if (g_fight_selection >= 0)
        return std::to_string(g_fight_selection);
    // The selection -2 is sent as "g" only to a companion of version 25 or later; an older one
    // gets an empty value, as for the other negative selections.
    if (g_fight_selection == -2 && g_companion_version >= 25)
        return "g";
    return {};
}

} // namespace

bool plain_agent_id(std::string_view s) { return s.empty() || digits_only(s); }

// Reads the globals of the window that is active now, so that window's state has to be in place
// first. An empty result means that nothing should be requested.
std::string build_view_request_path()
{
    // The compact tab has no request of its own: it is asked for as tab dmg, metric dps and scope
    // boss, whatever the other settings say.
    const bool compact = std::strcmp(g_settings.tab, "compact") == 0;
    const char* tab = compact ? "dmg" : g_settings.tab;
    const char* metric = compact ? "dps" : (std::strcmp(g_settings.metric, "pct") == 0 ? "total" : g_settings.metric);
    const char* scope = compact ? "boss" : g_settings.scope;
    const bool owner = owns_player_window_now();
    // An explicit selection wins; the player window's own player fills in only for the window that
    // owns it.
    const std::string& player = (g_selected_player.empty() && owner) ? g_player_window_player : g_selected_player;
    // These values go into the query string unescaped, so anything but digits, or a colon in a
    // skill key, would change the request.
    if (!plain_agent_id(player) || !plain_skill_key(g_selected_skill) ||
        (owner && !plain_agent_id(g_player_window_compare)))
        return {};
    const std::string fight = fight_value();
    const std::string phase = g_phase_selection >= 0 ? std::to_string(g_phase_selection) : std::string();
    const std::string death = g_death_selection >= 0 ? std::to_string(g_death_selection) : std::string();

    char buf[800];
    // The trailing %s fields come in name and value pairs, and both are empty when a part does not
    // apply: death 2 adds "&death=2", no death adds nothing.
    std::snprintf(buf, sizeof buf,
                  "/api/live/ingame?tab=%s&metric=%s&scope=%s&bmode=%s&mode=%s&fight=%s&player=%s&phase=%s&gap=%d"
                  "&trash=%d%s%s%s%s%s%s%s",
                  tab, metric, scope, g_settings.bmode, g_settings.wmode, fight.c_str(), player.c_str(),
                  phase.c_str(), static_cast<int>(g_settings.seg_gap), g_settings.trash ? 1 : 0,
                  owner ? "&pwin=1&cmp=" : "", owner ? g_player_window_compare.c_str() : "",
                  death.empty() ? "" : "&death=", death.c_str(), g_selected_skill.empty() ? "" : "&tsk=",
                  g_selected_skill.c_str(), g_settings.ce ? "&ce=1&nb=1" : "");
    std::string path = buf;
    if (g_active_window == g_side_feed_window) {
        char part[96];
        std::snprintf(part, sizeof part, "&cu=%d&su=%d", (g_settings.cd_on || g_settings.sb) ? 1 : 0,
                      g_settings.su_on ? 1 : 0);
        path += part;
        if (g_map_id != 0) {
            std::snprintf(part, sizeof part, "&map=%u&mapnew=%d", static_cast<unsigned>(g_map_id),
                          g_settings.au_map ? 1 : 0);
            path += part;
        }
    }
    return path;
}

void update_view_request_path()
{
    // Built before the lock is taken, so the worker waits only for the swap. An empty path is
    // stored too and stops the polling of that window.
    std::string path = build_view_request_path();
    const int32_t i = g_active_window;
    if (i < 0 || i > 3)
        return;
    std::lock_guard<std::mutex> lock(g_link_lock);
    g_view_request_paths[i].swap(path);
}

void refresh_all_window_requests()
{
    for (int32_t i = 0; i < 4; ++i) {
        // Window 0 is refreshed without asking whether its slot is used.
        if (i != 0 && !window_slot_used(i))
            continue;
        swap_window_state(static_cast<uint32_t>(i)); // window 1 needs no swap: 0 does nothing
        update_view_request_path();
        swap_window_state(static_cast<uint32_t>(i));
    }
}

// Returns true only if text was replaced. With handled_seq 5 and a current seq of 5 it returns
// false and leaves text alone, yet out still carries the present ok, online and seq values. A
// window outside 0 to 3 gives a default out.
bool read_companion_answer(int32_t window, uint32_t handled_seq, bool copy_always, CompanionAnswer& out,
                           std::string& text)
{
    out = CompanionAnswer{};
    if (window < 0 || window > 3)
        return false;
    std::lock_guard<std::mutex> lock(g_link_lock);
    out.ok = g_view_text_ok[window];
    out.online = g_companion_online;
    out.seq = g_live_response_seq[window];
    // Compared for inequality, not order, so a counter set back to 0 by a reset also counts as a
    // change.
    if (!copy_always && out.seq == handled_seq)
        return false;
    text.assign(g_view_texts[window]);
    return true;
}

// [SECTION] Worker ---------------------------------------------------------------------------------------

bool send_companion_request(const char* verb, std::string_view path, std::string_view body, std::string* out)
{
    platform::HttpTransfer* transfer = platform::http_open();
    if (!transfer)
        return false;
    {
        // Published only while the run flag is set, so the unload either finds it or no request starts.
        std::lock_guard<std::mutex> lock(g_request_handle_lock);
        if (!g_companion_worker_running.load()) {
            platform::http_close(transfer);
            return false;
        }
        g_companion_request_handle = transfer;
    }
    platform::HttpRequest request;
    request.verb = verb;
    request.path = path;
    request.headers = k_companion_headers;
    request.body = body;
    request.user_agent = k_companion_user_agent;
    request.body_limit = k_companion_body_limit;
    platform::HttpResponse response;
    const bool answered = platform::http_perform(transfer, g_companion_endpoint, request, response);
    {
        std::lock_guard<std::mutex> lock(g_request_handle_lock);
        if (g_companion_request_handle == transfer)
            g_companion_request_handle = nullptr;
        // Otherwise the unload took it and aborted it under this lock: it is done with it now.
    }
    // Closed only after the handle is withdrawn, so no other thread can still pick it up.
    platform::http_close(transfer);
    if (!answered || response.over_limit)
        return false;
    // The body is handed over for other statuses too, so callers must check the result before
    // using it.
    if (out)
        out->swap(response.body);
    return response.status == 200;
}

uint32_t run_companion_cycle()
{
    std::vector<CompanionPost> posts;
    std::string paths[4];
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        // The swap empties the queue, so each post is tried at most once: one that fails, or is
        // left when the run flag clears, is not queued again.
        posts.swap(g_companion_posts);
        for (int i = 0; i < 4; ++i)
            paths[i] = g_view_request_paths[i];
    }
    for (const CompanionPost& post : posts) {
        if (!g_companion_worker_running.load())
            break;
        send_companion_request("POST", post.path, post.body, nullptr);
    }

    uint32_t poll = g_poll_mask.load();
    // Bit i stands for window i. Sent posts add window 0: mask 4 becomes 5, and mask 0 still polls
    // once.
    if (!posts.empty())
        poll |= 1u;
    // Leaves before the online flag and the single request are touched, so both keep their last
    // state while idle.
    if (poll == 0)
        return k_cycle_idle_sleep_ms;

    bool any_success = false;
    for (int i = 0; i < 4 && g_companion_worker_running.load(); ++i) {
        if (!(poll & (1u << i)) || paths[i].empty())
            continue;
        std::string body;
        const bool ok = send_companion_request("GET", paths[i], {}, &body);
        std::lock_guard<std::mutex> lock(g_link_lock);
        if (ok) {
            g_view_text_ok[i] = 1;
            g_view_texts[i].swap(body);
            ++g_live_response_seq[i];
            any_success = true;
        } else {
            // One failed window marks all four texts as not ok and ends the cycle, skipping the
            // remaining windows and the single request. The texts and counters stay as they were.
            for (uint8_t& flag : g_view_text_ok)
                flag = 0;
            g_companion_online = 0;
            return k_cycle_failed_sleep_ms;
        }
    }

    std::string single_path;
    uint64_t single_ms = 0;
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        single_path = g_single_get_path;
        single_ms = g_single_get_ms;
    }
    if (!single_path.empty() && g_companion_worker_running.load() &&
        platform::tick_ms64() - single_ms >= k_single_get_interval_ms) {
        std::string body;
        if (send_companion_request("GET", single_path, {}, &body)) {
            std::lock_guard<std::mutex> lock(g_link_lock);
            // The path may have been replaced while the request ran; an answer to the old one must
            // not be stored as the new one's.
            if (g_single_get_path == single_path) {
                g_single_get_text.swap(body);
                ++g_single_get_seq;
            }
            g_single_get_ms = platform::tick_ms64();
        }
    }

    std::lock_guard<std::mutex> lock(g_link_lock);
    // Only window polls count here: a cycle whose polled windows all had empty paths ends as
    // offline, even if a post or the single request succeeded.
    g_companion_online = any_success ? 1 : 0;
    return k_cycle_clean_sleep_ms;
}

void run_companion_worker(void*)
{
    // A wake before this reset came after the run flag was cleared, which the loop then reads.
    platform::reset_wakeup(g_companion_wakeup);
    while (g_companion_worker_running.load()) {
        const uint32_t sleep = run_companion_cycle();
        // The flag may have cleared during the cycle, so it is read again rather than sleeping
        // before the loop can end.
        if (g_companion_worker_running.load())
            platform::sleep_unless_woken(g_companion_wakeup, sleep);
    }
}
