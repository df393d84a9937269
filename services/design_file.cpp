/*
 * Keeps a design record and three stage-picture slots in step with a key=value text file in the
 * companion's folder. A check first takes over a finished background read, then, at most once per
 * interval, compares the file's write time and size and may start another read. A read parses into
 * a job object of its own, which the render thread takes over only after the reading has ended, so
 * the globals need no lock. Takeover replaces the record, publishes the two tables, adopts the
 * theme and then locates the pictures. The path test applied to pictures named in the file also
 * filters those carried by a live view model.
 */
#include "services/design_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/addon_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "feed/design_maps.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/thread.h"

// [SECTION] The record ------------------------------------------------------------------------------------

DesignRecord g_design_file;
// 0 means that no check was made yet, which is why check_design_file stores a tick of 0 as 1.
uint64_t g_design_file_check_ms = 0;
// The last file theme that adopt_theme dealt with, even if the setting stayed as it was. While the
// file keeps naming it, a theme chosen in the settings is not overwritten.
std::string g_adopted_file_theme;
// Index 0 holds the picture of stage 1. An empty path goes with a stamp of 0 in the array below.
std::array<std::string, 3> g_stage_picture_paths;
std::array<uint64_t, 3> g_stage_picture_stamps = {};
DesignMapSink g_design_map_sink = {publish_custom_name_map, publish_buff_slot_map};

// The two arguments must be different objects, or the second assignment would wipe the record just
// moved. That assignment is needed because a move only copies plain numbers: `from` would
// otherwise still say it is loaded.
void move_design_record(DesignRecord& to, DesignRecord& from)
{
    to = std::move(from);
    from = DesignRecord{};
}

void reset_design_file()
{
    // Must come first: a read left running would be taken over by a later check and bring the old
    // content back.
    stop_design_file_read();
    g_design_file = DesignRecord{};
    g_adopted_file_theme.clear();
    g_design_file_check_ms = 0;
    for (int i = 0; i < 3; ++i) {
        g_stage_picture_paths[i].clear();
        g_stage_picture_stamps[i] = 0;
    }
}

// [SECTION] Reading ---------------------------------------------------------------------------------------

namespace {

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A decimal real as strtod reads it; text that is no number, and infinities or NaN, read 0.
double read_real(std::string_view value)
{
    // strtod needs a terminated string, which a view does not promise. It stops at the first
    // character that does not fit, so "300ms" reads 300.
    const std::string text(value);
    const double v = std::strtod(text.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// "%d" as scanf reads it: blanks, a sign, digits (saturated to 32 bits). `at` moves past what was read;
// false without a digit.
bool read_int(std::string_view s, size_t& at, int32_t& out)
{
    // Works on a copy of the position, so that `at` stays before the blanks and the sign when no
    // digit follows.
    size_t i = at;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const size_t first = i;
    int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Once v has passed the 32-bit range it stops growing, so the 64-bit sum cannot overflow,
        // while the remaining digits are still consumed. "99999999999" stops at 9999999999 and is
        // then clamped to 2147483647.
        if (v <= INT32_MAX)
            v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == first)
        return false;
    if (negative)
        v = -v;
    out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
    at = i;
    return true;
}

// Leading decimal digits, saturated to 32 bits; false without one.
bool read_unsigned(std::string_view s, size_t& at, uint32_t& out)
{
    size_t i = at;
    uint64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // The same guard as in read_int. Unlike there, neither a blank nor a sign is skipped, so "
        // 5" and "+5" fail.
        if (v <= UINT32_MAX)
            v = v * 10 + static_cast<uint64_t>(s[i] - '0');
        ++i;
    }
    if (i == at)
        return false;
    out = static_cast<uint32_t>(v > UINT32_MAX ? UINT32_MAX : v);
    at = i;
    return true;
}

// Fills the values from the left and stops at the first missing number or comma; the others keep
// what they had. "60,40" on the default record gives 60, 40, 50.
void read_focus(std::string_view value, std::array<int32_t, 3>& focus)
{
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= value.size() || value[at] != ',')
                return;
            ++at;
        }
        int32_t v = 0;
        if (!read_int(value, at, v))
            return;
        focus[static_cast<size_t>(i)] = v;
    }
}

// Reads "id:slot" entries separated by commas. "101:0,102:1,103:5,104" stores 101 with 0 and 102
// with 1; 103 is dropped for its slot and 104 for having none. An entry that does not begin with a
// digit ends the whole list.
void read_cons(std::string_view value, BuffSlotMap& slots)
{
    size_t at = 0;
    for (;;) {
        uint32_t id = 0;
        if (!read_unsigned(value, at, id))
            return;
        if (at < value.size() && value[at] == ':') {
            ++at;
            int32_t slot = 0;
            // The count test lets an id already listed still change its slot when the table is
            // full. For a repeated id the last valid entry wins.
            if (read_int(value, at, slot) && id != 0 && (slot == 0 || slot == 1) &&
                (slots.size() < k_design_list_cap || slots.count(id)))
                slots[id] = slot;
            // Skips what is left of the entry, so a bad slot or trailing text costs that entry
            // alone and not the ones after it.
            while (at < value.size() && value[at] != ',')
                ++at;
        }
        if (at >= value.size() || value[at] != ',')
            return;
        ++at;
    }
}

} // namespace

// Keys are compared byte for byte with no trimming, so "theme =x" is ignored like an unknown key.
// A later line with the same key overwrites the earlier value.
void apply_design_line(std::string_view line, DesignRecord& r, SpecLabelMap& specs, BuffSlotMap& slots)
{
    if (line.empty() || line[0] == '#')
        return;
    // Splits at the first equals sign, so a value may contain more of them: "label.a=b=c" gives
    // the label "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "theme") {
        r.theme.assign(value);
    } else if (key == "designs") {
        // A plain substring search: the word counts wherever it stands in the value.
        r.fairy_allowed = value.find("fairy") != std::string_view::npos ? 1 : 0;
    } else if (key == "lang") {
        r.lang.assign(value);
    } else if (key == "t0" || key == "t1" || key == "t2") {
        // The comparison above admits just these three keys, so the digit gives an index from 0 to
        // 2. The picture keys below rely on the same, with "img1" giving 0.
        r.thresholds[static_cast<size_t>(key[1] - '0')] = read_real(value);
    } else if (key == "effects") {
        size_t at = 0;
        int32_t v = 0;
        // A value without a number switches the effects off, although the record's default is on.
        r.effects = read_int(value, at, v) && v != 0 ? 1 : 0;
    } else if (key == "focus") {
        read_focus(value, r.focus);
    } else if (key == "up_ms") {
        r.up_ms = read_real(value);
    } else if (key == "down_ms") {
        r.down_ms = read_real(value);
    } else if (key == "fade_ms") {
        r.fade_ms = read_real(value);
    } else if (key == "img1" || key == "img2" || key == "img3") {
        r.stage_pictures[static_cast<size_t>(key[3] - '1')].assign(value);
    } else if (starts_with(key, "label.")) {
        // 6 is the length of "label.". The source text stays as written, because it is the lookup
        // key; only the label shown for it is folded to ASCII.
        const std::string source(key.substr(6));
        // As in read_cons, a full table still accepts new text for an entry it already has.
        if (r.labels.size() < k_design_list_cap || r.labels.count(source))
            r.labels[source] = fold_typography_to_ascii(value);
    } else if (starts_with(key, "spec.")) {
        // 5 is the length of "spec.", so "spec.12" is stored under 12.
        size_t at = 5;
        uint32_t id = 0;
        read_unsigned(key, at, id);
        if (specs.size() < k_design_list_cap || specs.count(id))
            specs[id] = fold_typography_to_ascii(value);
    } else if (key == "cons") {
        read_cons(value, slots);
    }
}

void read_design_text(std::string_view text, DesignRecord& record, SpecLabelMap& specs, BuffSlotMap& slots,
                      const std::atomic<bool>* stop)
{
    size_t at = 0;
    while (at < text.size()) {
        // Looked at before each line. Relaxed order is enough, since the flag publishes no other
        // data; run_design_read checks it again and drops a partial result.
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        // As a 16384-byte line buffer reads: up to the line break or 16383 bytes, whichever comes first.
        const size_t nl = text.find('\n', at);
        const size_t line_end = nl == std::string_view::npos ? text.size() : nl + 1;
        // What is cut off a long line is parsed as a line of its own. With 20000 bytes and a line
        // break, the first piece has 16383 bytes and the next 3618.
        const size_t end = line_end - at > k_design_line_piece ? at + k_design_line_piece : line_end;
        std::string_view piece = text.substr(at, end - at);
        at = end;
        // Takes off both characters, so files with CRLF and with LF line ends read alike.
        while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n'))
            piece.remove_suffix(1);
        if (!piece.empty())
            apply_design_line(piece, record, specs, slots);
    }
}

std::string get_companion_folder()
{
    const std::string appdata = platform::roaming_app_data_dir();
    if (appdata.empty())
        return {};
    return platform::join_path(appdata, "QEL Dravenloom");
}

std::string design_file_path()
{
    const std::string folder = get_companion_folder();
    if (folder.empty())
        return {};
    return platform::join_path(platform::join_path(platform::join_path(folder, "designs"), "zevuzizuvo"), "addon.ini");
}

// `seconds` may be null, and is left untouched when the result is false.
bool get_file_mtime(const std::string& path, uint64_t* seconds)
{
    const platform::FileInfo info = platform::stat_file(path);
    if (!info.exists || info.is_directory)
        return false;
    if (seconds)
        *seconds = info.write_unix_seconds;
    return true;
}

// [SECTION] The frame's check -----------------------------------------------------------------------------

namespace {

void publish_maps(const SpecLabelMap& specs, const BuffSlotMap& slots)
{
    if (g_design_map_sink.custom_names)
        g_design_map_sink.custom_names(specs);
    if (g_design_map_sink.buff_slots)
        g_design_map_sink.buff_slots(slots);
}

bool is_design_key(std::string_view theme)
{
    return theme == "details" || theme == "classic" || theme == "zevuzizuvo" || theme == "fairy";
}

// Takes each new theme of the file once. If the file says "classic" and the setting is later
// changed to "details", another read with "classic" returns at the first test. While theme_pend is
// set nothing is recorded, so the next read taken over tries again.
void adopt_theme()
{
    const std::string& theme = g_design_file.theme;
    if (theme == g_adopted_file_theme || !is_design_key(theme) || g_settings.theme_pend)
        return;
    // A current "fairy" setting stays when the file's designs do not list it. The file's theme
    // still counts as dealt with below.
    const bool fairy_kept = std::strcmp(g_settings.theme, "fairy") == 0 && !g_design_file.fairy_allowed;
    if (!fairy_kept && theme != g_settings.theme) {
        copy_line_bounded(g_settings.theme, sizeof g_settings.theme, theme.c_str());
        mark_settings_dirty();
    }
    g_adopted_file_theme = theme;
}

// An existing file: its write time, else 0 and false.
bool existing_file(const std::string& path, uint64_t& stamp)
{
    // Cleared first, because get_file_mtime leaves the value alone on failure.
    stamp = 0;
    return !path.empty() && get_file_mtime(path, &stamp);
}

// A loaded record is the sole source: a path that is empty or refused leaves its slot empty, with
// no search of the folders. The search by file name is for the time without a record.
void locate_stage_pictures(const std::string& folder)
{
    static const char* const k_suffixes[] = {"_ingame.png", ".png", ".jpg", ".jpeg"};
    const std::string designs_root = companion_designs_root();
    for (int n = 0; n < 3; ++n) {
        std::string found;
        uint64_t stamp = 0;
        if (g_design_file.loaded) {
            // The file's paths are outside input, held to the same rule as the companion text's.
            const std::string& candidate = g_design_file.stage_pictures[static_cast<size_t>(n)];
            if (!candidate.empty() && accept_stage_picture_path(candidate, designs_root) &&
                existing_file(candidate, stamp))
                found = candidate;
        } else {
            std::string roots[2];
            if (!folder.empty())
                roots[0] = platform::join_path(platform::join_path(folder, "designs"), "zevuzizuvo");
            if (!g_addon_dir.empty())
                roots[1] = platform::join_path(g_addon_dir, "zevuzizuvo");
            // The companion's folder goes before the add-on's own, and within a folder the suffix
            // order decides: "stage1_ingame.png" wins over "stage1.png", and either wins over any
            // picture in the second folder.
            for (const std::string& root : roots) {
                if (root.empty())
                    continue;
                for (const char* suffix : k_suffixes) {
                    const std::string path = platform::join_path(root, "stage" + std::to_string(n + 1) + suffix);
                    if (existing_file(path, stamp)) {
                        found = path;
                        break;
                    }
                }
                if (!found.empty())
                    break;
            }
        }
        if (found.empty())
            stamp = 0;
        g_stage_picture_paths[static_cast<size_t>(n)].swap(found);
        g_stage_picture_stamps[static_cast<size_t>(n)] = stamp;
    }
}

} // namespace

namespace {

// One reread: set up by the render thread, filled by the reading thread, taken over by the render
// thread once that thread has ended.
struct DesignRead {
    std::string path;
    uint64_t file_time = 0;
    // The one member the render thread touches while the reading thread runs, hence atomic.
    std::atomic<bool> stop{false};
    bool read = false; // the whole file came within the bound
    DesignRecord record;
    SpecLabelMap specs;
    BuffSlotMap slots;
};

DesignRead* g_design_read = nullptr; // the running or finished read, render thread only
// Null while g_design_read is set means that the read ran on the render thread and is already
// complete.
platform::Thread* g_design_read_thread = nullptr;

// The file whole, in pieces, so that a stop ends the read between two of them; false when it cannot
// be opened or read, holds more than the bound, or the read was stopped.
bool read_bounded(const std::string& path, std::string& text, const std::atomic<bool>& stop)
{
    FILE* f = platform::open_file(path, "rb");
    if (!f)
        return false;
    constexpr size_t k_piece = 64u * 1024u;
    bool ok = true;
    for (;;) {
        // The size is tested again here because the file may have grown since it was looked up.
        // The text can exceed the bound by one piece at most; a file of exactly the bound passes,
        // as its next read returns 0 bytes.
        if (stop.load(std::memory_order_relaxed) || text.size() > k_design_file_max) {
            ok = false;
            break;
        }
        const size_t old = text.size();
        text.resize(old + k_piece);
        const size_t n = std::fread(text.data() + old, 1, k_piece, f);
        text.resize(old + n);
        // A short read means either the end of the file or an error, and ferror tells them apart.
        if (n < k_piece) {
            ok = !std::ferror(f) && text.size() <= k_design_file_max;
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// Runs as the thread's entry, or directly when no thread could be started. A return before the end
// leaves `read` false, which makes the takeover drop the job.
void run_design_read(void* arg)
{
    DesignRead& job = *static_cast<DesignRead*>(arg);
    std::string text;
    text.reserve(16u * 1024u);
    if (!read_bounded(job.path, text, job.stop))
        return;
    job.record.loaded = 1;
    // The write time seen before the read. If the file is written meanwhile and gets another time,
    // the next check finds the difference and reads it again.
    job.record.file_time = job.file_time;
    read_design_text(text, job.record, job.specs, job.slots, &job.stop);
    if (!job.record.labels.empty())
        job.record.shared_labels = std::make_shared<const decltype(job.record.labels)>(job.record.labels);
    // Set last and from the flag, since a stop during parsing leaves the record incomplete.
    job.read = !job.stop.load(std::memory_order_relaxed);
}

// Call it only while g_design_read is null, or the earlier job would be lost. The job must outlive
// its thread, so it is freed only after the thread was waited for.
void start_design_read(const std::string& path, uint64_t file_time)
{
    DesignRead* job = new (std::nothrow) DesignRead;
    if (!job)
        return; // tried again at the next check
    job->path = path;
    job->file_time = file_time;
    g_design_read = job;
    g_design_read_thread = platform::start_thread(run_design_read, job);
    if (!g_design_read_thread)
        run_design_read(job); // no thread to be had: read here, taken over at the next frame
}

// The finished read's record into g_design_file; nothing while none ran or it still runs.
void take_design_read()
{
    if (!g_design_read)
        return;
    if (g_design_read_thread) {
        // A wait of 0 only asks whether the thread has ended, so the frame is not held up. The
        // job's results may not be read before that.
        if (!platform::wait_thread(g_design_read_thread, 0))
            return;
        platform::close_thread(g_design_read_thread);
        g_design_read_thread = nullptr;
    }
    // Owns the job from here on, so that it is freed on both ways out.
    std::unique_ptr<DesignRead> job(g_design_read);
    g_design_read = nullptr;
    if (!job->read)
        return; // as for a file that cannot be opened: the old file time stays, the next check tries again
    // The record goes first, because adopt_theme and locate_stage_pictures read it from
    // g_design_file.
    move_design_record(g_design_file, job->record);
    publish_maps(job->specs, job->slots);
    adopt_theme();
    locate_stage_pictures(get_companion_folder());
}

} // namespace

bool design_file_read_pending() { return g_design_read != nullptr; }

void stop_design_file_read()
{
    if (!g_design_read)
        return;
    g_design_read->stop.store(true);
    if (g_design_read_thread) {
        // The thread still writes into the job, so it must have ended before the delete below. The
        // flag set above keeps this wait short.
        platform::wait_thread(g_design_read_thread, platform::k_wait_forever);
        platform::close_thread(g_design_read_thread);
        g_design_read_thread = nullptr;
    }
    delete g_design_read;
    g_design_read = nullptr;
}

void check_design_file(uint64_t now_ms)
{
    // Stands before the interval test, so a finished read is used at the next frame and not up to
    // two seconds later.
    take_design_read();
    // After a check at 10000, a call at 11999 returns here and one at 12000 goes on.
    if (g_design_file_check_ms != 0 && now_ms - g_design_file_check_ms < k_design_check_interval_ms)
        return;
    g_design_file_check_ms = now_ms ? now_ms : 1;
    const std::string folder = get_companion_folder();
    if (!g_design_read) {
        const std::string path = folder.empty() ? std::string() : design_file_path();
        const platform::FileInfo info = path.empty() ? platform::FileInfo{} : platform::stat_file(path);
        if (info.exists && !info.is_directory) {
            // A file above the bound is not read: everything stays as for one that cannot be opened.
            if ((!g_design_file.loaded || g_design_file.file_time != info.write_unix_seconds) &&
                info.size <= k_design_file_max)
                start_design_read(path, info.write_unix_seconds);
        } else if (g_design_file.loaded) {
            g_design_file = DesignRecord{};
            publish_maps({}, {});
        }
    }
    // Done at each due check, even without a reread, because picture files can appear, change or
    // vanish while the design file stays the same.
    locate_stage_pictures(folder);
}

// [SECTION] Stage pictures from the companion --------------------------------------------------------

static bool windows_paths() { return platform::k_path_separator == '\\'; }

// Makes both separators equal, and also upper and lower case where the platform's separator is a
// backslash. There "C:\Data" matches "c:/data".
static char path_char(char c)
{
    if (c == '\\')
        return '/';
    return windows_paths() ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

static bool ends_with_image_extension(std::string_view path)
{
    static const char* const k_extensions[] = {".png", ".jpg", ".jpeg"};
    for (const char* ext : k_extensions) {
        const size_t n = std::strlen(ext);
        // Something must stand before the extension, so a bare ".png" does not count.
        if (path.size() <= n)
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) == ext[i];
        if (same)
            return true;
    }
    return false;
}

// Judges the text first and asks the file system last, so a path refused for its form is never
// looked up.
bool accept_stage_picture_path(std::string_view path, std::string_view designs_root)
{
    if (path.empty() || designs_root.empty() || path.size() > 4096)
        return false;
    // A C string ends at a NUL, so a system call could see a shorter name than the one tested
    // here.
    if (path.find('\0') != std::string_view::npos)
        return false;
    // "\\server\share", "\\?\", "\\.\" and their forward-slash forms.
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return false;
    while (!designs_root.empty() && (designs_root.back() == '\\' || designs_root.back() == '/'))
        designs_root.remove_suffix(1);
    // Leaves room for a separator and at least one character, which also keeps the indexes below
    // in range.
    if (path.size() <= designs_root.size() + 1)
        return false;
    for (size_t i = 0; i < designs_root.size(); ++i)
        if (path_char(path[i]) != path_char(designs_root[i]))
            return false;
    // Without this, a neighbour such as "designs2" would pass as lying inside "designs".
    if (path_char(path[designs_root.size()]) != '/')
        return false;
    const std::string_view rest = path.substr(designs_root.size() + 1);
    if (rest.find(':') != std::string_view::npos)
        return false; // a stream name ("x.png:s") or a drive in the middle
    size_t start = 0;
    // Runs up to and including the end, so that a trailing separator yields an empty part and is
    // refused, as a doubled one is. "a/../b.png" passes "a" and fails at "..".
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    if (!ends_with_image_extension(rest))
        return false;
    const platform::FileInfo info = platform::stat_file(std::string(path));
    return info.exists && !info.is_directory;
}

std::string companion_designs_root()
{
    const std::string appdata = platform::roaming_app_data_dir();
    if (appdata.empty())
        return {};
    return platform::join_path(platform::join_path(appdata, "QEL Dravenloom"), "designs");
}

void filter_stage_picture_paths(LiveViewModel& model)
{
    // Models without pictures return before the folder is looked up. For the others, each path
    // that passes the text tests costs a file lookup, and an unknown folder clears them all.
    bool any = false;
    for (const std::string& p : model.picture_paths)
        any = any || !p.empty();
    if (!any)
        return;
    const std::string root = companion_designs_root();
    for (std::string& p : model.picture_paths)
        if (!p.empty() && !accept_stage_picture_path(p, root))
            p.clear();
}
