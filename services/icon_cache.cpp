/*
 * Gets skill icons from the game's public web servers and keeps them in a disk cache. The render
 * thread asks for a texture by render path; on a path's first sight it looks for the cached file
 * and, if there is none, queues a download and starts the worker. The worker loops over passes,
 * each taking at most one queued download and then one batch of skill ids to look up, whose
 * answers go to the path map and the index file. Queues and map are shared under g_icon_lock,
 * which is released during network calls; the open transfer is shared under g_request_handle_lock.
 */
#include "services/icon_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/addon_state.h"
#include "core/loader_api.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/companion_link.h"

// [SECTION] Shared state (under g_icon_lock) -----------------------------------------------------------

std::mutex g_icon_lock;
std::atomic<uint8_t> g_icon_lock_ready{0};
// Skill id to render path. An empty path means the id was looked up and has no usable icon, so its
// presence alone stops another lookup.
std::map<uint32_t, std::string> g_skill_icon_paths;
// Taken from the back, so the ids added last are looked up first. Duplicates are allowed here and
// dropped when a batch is formed.
std::vector<uint32_t> g_pending_skill_ids;
std::vector<std::string> g_icon_download_queue;
// Set after three failed downloads in a row; nothing more is queued until clear_icon_state resets
// it.
uint8_t g_icon_downloads_disabled = 0;

// Render path to 1 if its cache file existed when first asked for, else 0. Read and written
// without g_icon_lock, so it must stay with the render thread. The transparent comparator lets a
// string_view be looked up without building a string.
std::map<std::string, uint8_t, std::less<>> g_icon_first_sight;
bool g_icon_index_loaded = false;

// The worker's run flag: 1 lets it loop and open transfers, 0 ends the loop after the current pass
// and makes fetch_https refuse new requests.
std::atomic<int32_t> g_icon_worker_running{0};
platform::Thread* g_icon_worker_thread = nullptr;
// The transfer the worker has open, null between requests. Guarded by g_request_handle_lock, not
// by g_icon_lock.
void* g_icon_request_handle = nullptr;
platform::Wakeup g_icon_wakeup;

namespace {

platform::HttpEndpoint game_server(const char* host)
{
    platform::HttpEndpoint e;
    e.host = host;
    e.port = 443;
    e.secure = true;
    e.system_proxy = true;
    return e;
}

constexpr char k_icon_user_agent[] = "QEL-Kestrix/2.21";

} // namespace

platform::HttpEndpoint g_render_server = game_server("render.guildwars2.com");
platform::HttpEndpoint g_api_server = game_server("api.guildwars2.com");

// Forgets paths, queues and first sights, so each icon's cache file is checked afresh at its next
// request. The files on disk stay.
void clear_icon_state()
{
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        g_skill_icon_paths.clear();
        g_pending_skill_ids.clear();
        g_icon_download_queue.clear();
        g_icon_downloads_disabled = 0;
    }
    g_icon_first_sight.clear();
}

// [SECTION] Paths and checks -------------------------------------------------------------------------

namespace {

bool all_of(std::string_view s, bool (*pred)(char))
{
    for (char c : s)
        if (!pred(c))
            return false;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits a checked render path into signature and file id.
bool split_render_path(std::string_view path, std::string_view& signature, std::string_view& file_id)
{
    // For "/file/AB12/345.png" the second slash is at 10 and the size is 18, so the signature is
    // "AB12" and the file id has 18 - 4 - 10 - 1 = 3 characters, "345". Both are views into the
    // path and live no longer than it does.
    constexpr std::string_view head = "/file/";
    constexpr std::string_view tail = ".png";
    if (path.substr(0, head.size()) != head)
        return false;
    const size_t slash = path.find('/', head.size());
    // After the slash at least one digit and ".png" must follow, five characters, hence the
    // minimum of slash + 6.
    if (slash == std::string_view::npos || path.size() < slash + 6 || path.substr(path.size() - tail.size()) != tail)
        return false;
    signature = path.substr(head.size(), slash - head.size());
    file_id = path.substr(slash + 1, path.size() - tail.size() - slash - 1);
    // Letters and digits only, with bounded lengths: both parts become a file name, so no
    // separator or dot may get through.
    return !signature.empty() && signature.size() <= 64 && all_of(signature, is_alnum) && !file_id.empty() &&
           file_id.size() <= 12 && all_of(file_id, is_digit);
}

} // namespace

bool valid_render_path(std::string_view path)
{
    std::string_view signature, file_id;
    return split_render_path(path, signature, file_id);
}

// "/file/AB12/345.png" becomes "AB12_345.png" in the icons folder. Empty when the add-on folder is
// unknown or the path fails the check; callers take that as "no cache for this icon".
std::string build_icon_cache_path(std::string_view render_path)
{
    std::string_view signature, file_id;
    if (g_addon_dir.empty() || !split_render_path(render_path, signature, file_id))
        return {};
    std::string name(signature);
    name += '_';
    name += file_id;
    name += ".png";
    return platform::join_path(platform::join_path(g_addon_dir, "icons"), name);
}

std::string build_icon_index_path()
{
    if (g_addon_dir.empty())
        return {};
    return platform::join_path(g_addon_dir, "skillicons.txt");
}

// A cheap test that the body is a whole PNG, without decoding it: size in range, signature at the
// start, end chunk at the end.
bool plausible_png(std::string_view body)
{
    static const char k_signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    // Has to come first: the comparison below reads 8 bytes, and size - 16 would wrap on a shorter
    // body. The minimum must therefore stay at 16 or more.
    if (body.size() < k_icon_min_bytes || body.size() > k_icon_max_bytes)
        return false;
    if (std::memcmp(body.data(), k_signature, 8) != 0)
        return false;
    // A PNG closes with a 12-byte chunk whose name IEND starts 8 bytes before the end, so the last
    // 16 bytes hold it. A download cut short lacks it.
    return body.find("IEND", body.size() - 16) != std::string_view::npos;
}

std::vector<IconCacheEntry> scan_skill_lookup(std::string_view body, std::string_view icon_prefix)
{
    std::vector<IconCacheEntry> out;
    int depth = 0;
    bool has_id = false;
    uint32_t id = 0;
    std::string icon;
    std::string key;       // the key whose value comes next, at depth 2
    bool expect_value = false;
    size_t i = 0;
    auto skip_blanks = [&](size_t at) {
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' || body[at] == '\n'))
            ++at;
        return at;
    };
    while (i < body.size()) {
        const char c = body[i];
        if (c == '"') {
            // Strings are consumed whole at every depth, so a bracket or brace inside a
            // description doesn't change the depth count.
            std::string text;
            size_t j = i + 1;
            while (j < body.size() && body[j] != '"') {
                // An escape loses its backslash and keeps the next character: "\/" becomes "/",
                // and an escaped quote doesn't end the string.
                if (body[j] == '\\' && j + 1 < body.size())
                    ++j;
                text.push_back(body[j]);
                ++j;
            }
            i = j + 1;
            if (depth != 2)
                continue;
            // A string is a key only when no value is awaited and a colon follows; when a value is
            // awaited it is that value.
            const size_t after = skip_blanks(i);
            if (!expect_value && after < body.size() && body[after] == ':') {
                key = std::move(text);
                expect_value = true;
                i = after + 1;
            } else if (expect_value) {
                if (key == "icon")
                    icon = std::move(text);
                expect_value = false;
            }
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
            if (c == '{' && depth == 2) {
                // A new skill object begins; without this reset it could inherit the id or icon of
                // the one before.
                has_id = false;
                id = 0;
                icon.clear();
            }
            expect_value = false; // a nested value belongs to no member we read
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            // Emitted at the closing brace because "id" and "icon" may come in either order.
            if (c == '}' && depth == 2 && has_id) {
                IconCacheEntry e{id, {}};
                if (icon.size() > icon_prefix.size() && icon.compare(0, icon_prefix.size(), icon_prefix) == 0) {
                    // Checked before it is stored: the path names a cache file and lands in the index.
                    const std::string path = icon.substr(icon_prefix.size());
                    if (valid_render_path(path))
                        e.path = path;
                }
                out.push_back(std::move(e));
            }
            --depth;
            expect_value = false;
            ++i;
            continue;
        }
        if (depth == 2 && expect_value && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            if (key == "id" && (c == '-' || is_digit(c))) {
                uint64_t v = 0;
                size_t j = i;
                while (j < body.size() && (body[j] == '-' || is_digit(body[j]))) {
                    // Digits stop being added once v exceeds 32 bits, so the 64-bit value can't
                    // overflow however long the number is. 5000000000 ends up as 4294967295.
                    if (is_digit(body[j]) && v <= UINT32_MAX)
                        v = v * 10 + static_cast<uint64_t>(body[j] - '0');
                    ++j;
                }
                id = static_cast<uint32_t>(v > UINT32_MAX ? UINT32_MAX : v);
                has_id = true;
                i = j;
            } else {
                // Other values, such as true or null, are stepped over one character at a time;
                // with expect_value cleared, the rest of the word falls through to the last line
                // of the loop.
                ++i;
            }
            expect_value = false;
            continue;
        }
        ++i;
    }
    return out;
}

// [SECTION] Render thread ----------------------------------------------------------------------------

uint8_t g_icon_worker_autostart = 1;

// Starts the worker if there is none. The thread pointer isn't cleared here, so a worker that has
// ended isn't replaced until that pointer is null again.
void ensure_icon_worker()
{
    if (g_icon_worker_thread || !g_icon_worker_autostart)
        return;
    // Set before the thread starts: run_icon_worker reads the flag at once and would return if it
    // were still 0.
    g_icon_worker_running = 1;
    g_icon_worker_thread = platform::start_thread(run_icon_worker, nullptr);
    if (!g_icon_worker_thread)
        g_icon_worker_running = 0;
}

// Called for drawing, so the disk is probed only on a path's first sight. The answer is kept: an
// icon downloaded in the meantime goes on coming from the URL until clear_icon_state. A path that
// fails the check has no cache name and goes straight to the URL.
LoaderTexture* get_render_icon_texture(const char* texture_id, const char* render_path)
{
    LoaderApi* api = g_loader_api;
    if (!api || !texture_id || !render_path)
        return nullptr;
    const std::string_view path(render_path);
    auto it = g_icon_first_sight.find(path);
    if (it == g_icon_first_sight.end()) {
        const std::string cache = build_icon_cache_path(path);
        bool exists = false;
        if (!cache.empty()) {
            if (FILE* f = platform::open_file(cache, "rb")) {
                std::fclose(f);
                exists = true;
            }
        }
        it = g_icon_first_sight.emplace(std::string(path), exists ? 1 : 0).first;
        // Happens once per path; if the queue is full or downloads are disabled, this icon isn't
        // queued again before the state is cleared.
        if (!cache.empty() && !exists && g_icon_lock_ready.load()) {
            bool queued = false;
            {
                std::lock_guard<std::mutex> lock(g_icon_lock);
                if (!g_icon_downloads_disabled && g_icon_download_queue.size() < k_icon_queue_cap) {
                    g_icon_download_queue.emplace_back(path);
                    queued = true;
                }
            }
            // Started after the lock is released, since the new thread takes the same lock in its
            // first pass.
            if (queued)
                ensure_icon_worker();
        }
    }
    if (it->second && api->texture_get_or_create_from_file)
        return api->texture_get_or_create_from_file(texture_id, build_icon_cache_path(path).c_str());
    if (!api->texture_get_or_create_from_url)
        return nullptr;
    const std::string base = "https://" + g_render_server.host;
    return api->texture_get_or_create_from_url(texture_id, base.c_str(), render_path);
}

// [SECTION] Worker -----------------------------------------------------------------------------------

bool fetch_https(const platform::HttpEndpoint& server, std::string_view path, std::string* body, int32_t* status)
{
    if (status)
        *status = 0;
    platform::HttpTransfer* transfer = platform::http_open();
    if (!transfer)
        return false;
    {
        std::lock_guard<std::mutex> lock(g_request_handle_lock);
        // Checked under the same lock that publishes the handle, so no transfer is published once
        // the flag is seen cleared.
        if (!g_icon_worker_running.load()) {
            platform::http_close(transfer);
            return false;
        }
        g_icon_request_handle = transfer;
    }
    platform::HttpRequest request;
    request.path = path;
    request.user_agent = k_icon_user_agent;
    request.timeouts = {2000, 2000, 2000, 3000};
    request.body_limit = k_icon_response_limit;
    platform::HttpResponse response;
    const bool answered = platform::http_perform(transfer, server, request, response);
    {
        // The handle is withdrawn before the transfer is closed, so code that takes it under the
        // lock can't find a closed one.
        std::lock_guard<std::mutex> lock(g_request_handle_lock);
        if (g_icon_request_handle == transfer)
            g_icon_request_handle = nullptr;
    }
    platform::http_close(transfer);
    if (!answered)
        return false;
    if (status)
        *status = response.status;
    if (body)
        body->swap(response.body);
    return true;
}

namespace {

void download_icon(const std::string& render_path, const std::string& cache, IconWorkerState& state)
{
    std::string body;
    int32_t status = 0;
    if (!fetch_https(g_render_server, render_path, &body, &status)) {
        // Only missing answers count. Two failures, a 404 and another failure leave the count at
        // 1, because any answer resets it; three in a row drop the queue and stop further
        // downloads.
        if (++state.download_failures >= 3) {
            std::lock_guard<std::mutex> lock(g_icon_lock);
            g_icon_download_queue.clear();
            g_icon_downloads_disabled = 1;
        }
        return;
    }
    state.download_failures = 0;
    // An error page or a cut image isn't written, so the cache file's existence alone can later
    // stand for a usable icon.
    if (status != 200 || !plausible_png(body))
        return;
    platform::create_directory(platform::join_path(g_addon_dir, "icons"));
    // A ".part" file of its own, created new and renamed over the cache file's name: a second game
    // client downloading the same icon never gets its bytes mixed with these, and a link planted at
    // either name is replaced, never written through.
    platform::write_own_file(cache, body, ".part");
}

// Adds one line per icon found, such as "5", a tab and "/file/AB/12.png". Ids without an icon are
// left out and are remembered only in memory.
void append_index(const std::vector<IconCacheEntry>& results)
{
    const std::string path = build_icon_index_path();
    // The limit is tested before writing, so the last batch may take the file past it; after that
    // nothing is added.
    if (path.empty() || platform::stat_file(path).size >= k_icon_index_max)
        return;
    std::vector<IconCacheEntry> sorted;
    for (const IconCacheEntry& e : results)
        if (!e.path.empty())
            sorted.push_back(e);
    if (sorted.empty())
        return;
    std::sort(sorted.begin(), sorted.end(), [](const IconCacheEntry& a, const IconCacheEntry& b) { return a.skill_id < b.skill_id; });
    std::string lines;
    for (const IconCacheEntry& e : sorted) {
        lines += std::to_string(e.skill_id);
        lines += '\t';
        lines += e.path;
        lines += '\n';
    }
    // A link planted at the index's name is first replaced by an empty index of its own: the lines
    // never go where it points.
    if (platform::name_is_link(path) && !platform::write_own_file(path, "", ".part"))
        return;
    // All or nothing: a full disk leaves no cut line behind (the lookup is simply made again next load).
    platform::append_lines(path, lines);
}

} // namespace

// Does one download and one lookup at most and returns how long to sleep before the next pass. The
// state carries the failure counts from pass to pass.
uint32_t run_icon_worker_pass(IconWorkerState& state)
{
    std::string render_path;
    bool took_path = false;
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        if (!g_icon_download_queue.empty()) {
            // Moved out under the lock, so the download itself runs without it and the render
            // thread can go on queueing.
            render_path = std::move(g_icon_download_queue.back());
            g_icon_download_queue.pop_back();
            took_path = true;
        }
    }
    if (took_path) {
        const std::string cache = build_icon_cache_path(render_path);
        if (cache.empty())
            state.download_failures = 0;
        else
            download_icon(render_path, cache, state);
    }

    std::vector<uint32_t> batch;
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        while (batch.size() < k_lookup_batch && !g_pending_skill_ids.empty()) {
            const uint32_t id = g_pending_skill_ids.back();
            g_pending_skill_ids.pop_back();
            // Skips ids already answered, even with an empty path, and repeats within the batch.
            // They leave the queue without using up a place in the batch.
            if (g_skill_icon_paths.count(id) || std::find(batch.begin(), batch.end(), id) != batch.end())
                continue;
            batch.push_back(id);
        }
    }
    if (batch.empty())
        return took_path ? 50 : 250;

    std::string path = "/v2/skills?ids=";
    for (size_t i = 0; i < batch.size(); ++i) {
        if (i > 0)
            path += ',';
        path += std::to_string(batch[i]);
    }
    std::string body;
    int32_t status = 0;
    const bool answered = fetch_https(g_api_server, path, &body, &status);
    // 206 means that only some of the ids were found and 404 that none were; both are final
    // answers, not failures to retry.
    if (answered && (status == 200 || status == 206 || status == 404)) {
        std::vector<IconCacheEntry> results;
        if (status != 404)
            results = scan_skill_lookup(body, "https://" + g_render_server.host);
        // Only ids of this batch: an answer listing more would add unasked lines to the index on
        // every lookup.
        std::map<uint32_t, std::string> found;
        for (IconCacheEntry& e : results)
            if (std::find(batch.begin(), batch.end(), e.skill_id) != batch.end())
                found[e.skill_id] = std::move(e.path);
        // emplace leaves ids already found alone. For a batch of 5 and 9 answered with 5 only, 9
        // gets an empty path: both go to the map, only 5 to the index.
        for (uint32_t id : batch)
            found.emplace(id, std::string()); // asked for but not answered: no icon
        std::vector<IconCacheEntry> stored;
        for (auto& [id, p] : found)
            stored.push_back({id, p});
        {
            std::lock_guard<std::mutex> lock(g_icon_lock);
            for (const IconCacheEntry& e : stored)
                g_skill_icon_paths[e.skill_id] = e.path;
        }
        append_index(stored);
        state.lookup_retries = 0;
        return 1000;
    }
    std::lock_guard<std::mutex> lock(g_icon_lock);
    // The first two failures in a row put the batch back at the end of the queue, where the next
    // pass takes from. The third gives up on its ids. The count belongs to the worker, not to
    // single ids.
    if (state.lookup_retries < 2) {
        ++state.lookup_retries;
        g_pending_skill_ids.insert(g_pending_skill_ids.end(), batch.begin(), batch.end());
    } else {
        for (uint32_t id : batch)
            g_skill_icon_paths[id].clear();
        state.lookup_retries = 0;
    }
    return 30000;
}

void run_icon_worker(void*)
{
    // A wake before this reset came after the run flag was cleared, which the loop then reads.
    platform::reset_wakeup(g_icon_wakeup);
    // Lives on the thread's stack, so a newly started worker begins with no failures counted.
    IconWorkerState state;
    while (g_icon_worker_running.load()) {
        const uint32_t sleep = run_icon_worker_pass(state);
        // The pass may have spent seconds in a request; if the flag was cleared meanwhile, the
        // thread ends without sleeping first.
        if (g_icon_worker_running.load())
            platform::sleep_unless_woken(g_icon_wakeup, sleep);
    }
}
