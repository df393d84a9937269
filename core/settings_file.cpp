// "fenster.ini": reading it at load, writing it, and the frame's autosave.
//
// [SECTION] Reading
// [SECTION] Writing
// [SECTION] Autosave
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/settings.h"
#include "core/settings_fields.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "platform/clock.h"
#include "platform/files.h"

uint64_t g_settings_save_failed_ms = 0;
uint8_t g_settings_save_failing = 0;
uint64_t g_settings_refusal_shown_time = UINT64_MAX;
SettingsFileState g_settings_file_state = SettingsFileState::missing;

namespace {
// When this client last read or wrote "fenster.ini": the text of its settings then (a key whose value
// is still the same was not changed here since) and what the file held (a key whose line differs now
// was changed there since, by another game client on the folder).
std::string g_settings_seen;
std::string g_settings_file_seen;
// Those two are of our last write, not of a read: where they differ, we wrote the other client's
// value (otherwise we repaired what was read, and our value stands).
bool g_settings_seen_written = false;
} // namespace

// [SECTION] Reading ---------------------------------------------------------------------------------

bool read_settings_file(const std::string& path)
{
    g_settings_file_state = SettingsFileState::missing;
    // Binary: the Windows C runtime's text mode would end the file at a Ctrl-Z byte. The file is read
    // up to the bound; one that holds more was not written by this add-on, and is then taken as
    // unread past it (never written over).
    std::string text;
    const bool read = platform::read_file(path, text, k_settings_file_max + 1);
    if (!read && text.empty()) {
        // Missing, or there but not to be read now: only a missing file may be written anew.
        if (platform::stat_file(path).exists)
            g_settings_file_state = SettingsFileState::unreadable;
        format_settings_file(g_settings_seen);
        g_settings_file_seen.clear();
        g_settings_seen_written = false;
        return false;
    }
    // A read that failed part way (a disk error) left lines unread.
    const bool whole = read && text.size() <= k_settings_file_max;
    if (text.size() > k_settings_file_max)
        text.resize(k_settings_file_max);
    // Lines end at LF (a CR before it goes too). A line longer than 255 bytes arrives in 255-byte
    // pieces, each handled as a line of its own, and a NUL byte ends a piece's text.
    char line[256];
    size_t at = 0;
    while (at < text.size()) {
        size_t n = 0;
        while (n < sizeof line - 1 && at < text.size()) {
            const char c = text[at++];
            line[n++] = c;
            if (c == '\n')
                break;
        }
        line[n] = '\0';
        n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'))
            line[--n] = '\0';
        char* eq = std::strchr(line, '=');
        if (!eq)
            continue;
        *eq = '\0'; // only the first "=" splits; the value may hold more
        apply_setting_line(line, eq + 1);
    }
    // Files from before `ce` was a per-window setting carry only window 1's.
    if (!g_window_ce_seen && g_settings.ce)
        for (int32_t slot = 1; slot <= 3; ++slot)
            parked_window_settings(slot)->ce = 1;
    g_window_ce_seen = 0;
    validate_settings();
    g_settings_file_state = whole ? SettingsFileState::read : SettingsFileState::unreadable;
    format_settings_file(g_settings_seen);
    g_settings_file_seen = std::move(text);
    g_settings_seen_written = false;
    return whole;
}

// [SECTION] Writing ---------------------------------------------------------------------------------

namespace {

// The key every writer writes last: a file that ends in any other line was cut short. The windows'
// lines come before it, so that a cut that drops whole windows is told too.
const SettingField& closing_field() { return k_setting_fields[k_setting_count - 1]; }

void append_setting_line(std::string& out, const SettingField& field)
{
    out.append(field.key);
    out.push_back('=');
    append_setting_field_value(out, field, g_settings);
    out.push_back('\n');
}

} // namespace

void format_settings_file(std::string& out)
{
    out.clear();
    for (size_t i = 0; i + 1 < k_setting_count; ++i)
        append_setting_line(out, k_setting_fields[i]);
    for (int32_t slot = 1; slot <= 3; ++slot) {
        if (!window_slot_used(slot))
            continue;
        const char prefix[4] = {'w', static_cast<char>('1' + slot), '.', '\0'};
        out.append(prefix);
        out.append("used=1\n");
        const WindowSettings& parked = *parked_window_settings(slot);
        for (size_t i = 0; i < k_window_setting_count; ++i) {
            const SettingField& field = window_setting_field(i);
            out.append(prefix);
            out.append(field.key);
            out.push_back('=');
            append_setting_field_value(out, field, parked);
            out.push_back('\n');
        }
    }
    append_setting_line(out, closing_field());
}

namespace {

struct SettingsLine {
    std::string_view key, value;
};

// The "key=value" lines of a settings text, in order (a line without "=" is none).
std::vector<SettingsLine> settings_lines(std::string_view text)
{
    std::vector<SettingsLine> out;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos)
            out.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return out;
}

using SettingsValues = std::unordered_map<std::string_view, std::string_view>;

// Each key's value (its last line's, as when the file is read).
SettingsValues values_by_key(const std::vector<SettingsLine>& lines)
{
    SettingsValues out;
    out.reserve(lines.size());
    for (const SettingsLine& line : lines)
        out[line.key] = line.value;
    return out;
}

// The value of `key` in `values`, or none.
std::optional<std::string_view> value_of(const SettingsValues& values, std::string_view key)
{
    const auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<std::string_view>(it->second);
}

// Our text `ours` with what another client changed in `file`. A key not changed here since this
// client last read or wrote the file (our value is what it was then) takes the file's line, or its
// absence (a window the other client closed), when the other client changed it: since then (its
// line differs from what the file held then, or is new or gone), or before, when our last write
// kept its value. Every other key takes ours, a key both changed included (this save is the later
// one); so does a value we repaired when we read it. A lone client thus writes exactly its own
// text. Our keys in their order, the other client's others (a window it opened) in the file's put
// before our closing key, which stays last.
void merge_with_settings_file(const std::string& ours, const std::string& file, std::string& out)
{
    const std::vector<SettingsLine> mine = settings_lines(ours);
    const std::vector<SettingsLine> theirs = settings_lines(file);
    const SettingsValues mine_then = values_by_key(settings_lines(g_settings_seen));
    const SettingsValues file_then = values_by_key(settings_lines(g_settings_file_seen));
    const SettingsValues file_now = values_by_key(theirs);
    const SettingsValues mine_now = values_by_key(mine);
    auto changed_here = [&](std::string_view key) { return value_of(mine_now, key) != value_of(mine_then, key); };
    auto theirs_stands = [&](std::string_view key) {
        const std::optional<std::string_view> there_then = value_of(file_then, key);
        if (changed_here(key))
            return false;
        return value_of(file_now, key) != there_then || (g_settings_seen_written && there_then != value_of(mine_then, key));
    };
    out.clear();
    auto put = [&out](std::string_view key, std::string_view value) {
        out.append(key);
        out.push_back('=');
        out.append(value);
        out.push_back('\n');
    };
    auto put_ours = [&](const SettingsLine& line) {
        if (!theirs_stands(line.key))
            put(line.key, line.value);
        else if (const std::optional<std::string_view> there = value_of(file_now, line.key))
            put(line.key, *there);
    };
    for (size_t i = 0; i + 1 < mine.size(); ++i)
        put_ours(mine[i]);
    for (const SettingsLine& line : theirs) {
        // The last line of a key counts, as when the file is read.
        if (mine_now.count(line.key) || file_now.find(line.key)->second.data() != line.value.data())
            continue;
        if (theirs_stands(line.key))
            put(line.key, line.value);
    }
    if (!mine.empty())
        put_ours(mine.back());
}

// A file as a writer leaves it: its last line is the closing key's, with its line end. Cut short at
// any byte (a writer stopped midway, a partial sync), empty, or edited by hand so that it ends in
// another line, it tells nothing of what the other client changed or removed: a key it lacks may
// just lie past the cut.
bool whole_settings_file(std::string_view file)
{
    if (file.empty() || file.back() != '\n')
        return false;
    file.remove_suffix(1);
    while (!file.empty() && file.back() == '\r')
        file.remove_suffix(1);
    const std::string_view last = file.substr(file.rfind('\n') + 1); // npos + 1: a file of one line
    const std::string_view key = closing_field().key;
    return last.size() > key.size() && last.substr(0, key.size()) == key && last[key.size()] == '=';
}

} // namespace

namespace {

enum class SaveOutcome { saved, failed, held_elsewhere };

// The save with a wait of `wait_ms` for the lock. While another client holds it past the wait, the
// save either goes ahead without it (`go_ahead_when_held`: the holder then keeps nothing of ours
// from the file) or leaves everything as it was.
SaveOutcome save_settings_file_waiting(uint32_t wait_ms, bool go_ahead_when_held)
{
    // While a window is swapped in, g_settings holds that window's values in window 1's place.
    if (g_settings_path.empty() || g_active_window != 0 || g_settings_file_state == SettingsFileState::unreadable)
        return SaveOutcome::failed;
    // Held from the read to the write, so that another client's save does not fall between them.
    const platform::UpdateLock lock(g_settings_path, wait_ms);
    if (lock.busy() && !go_ahead_when_held)
        return SaveOutcome::held_elsewhere;
    static std::string text; // render thread and unload only; keep their capacity between saves
    static std::string file;
    static std::string merged;
    text.reserve(8192);
    format_settings_file(text);
    // Only a whole file is merged; any other is repaired from ours, none of its missing keys taken
    // as removed.
    const bool read = platform::read_file(g_settings_path, file, k_settings_file_max + 1);
    if (read && file.size() <= k_settings_file_max && whole_settings_file(file))
        merge_with_settings_file(text, file, merged);
    else
        merged = text;
    if (!platform::write_file_replace(g_settings_path, merged))
        return SaveOutcome::failed;
    g_settings_seen = text;
    g_settings_file_seen = merged;
    g_settings_seen_written = true;
    g_settings_dirty = 0;
    return SaveOutcome::saved;
}

// The real time (not the frame's clock) of the autosave's first try that found the lock held; 0
// while none waits.
uint64_t g_settings_lock_tried_ms = 0;

} // namespace

bool save_settings_file()
{
    return save_settings_file_waiting(k_settings_lock_wait_ms, true) == SaveOutcome::saved;
}

// [SECTION] Autosave --------------------------------------------------------------------------------

bool autosave_settings_if_due(uint64_t now_ms)
{
    const uint64_t tried_ms = g_settings_lock_tried_ms;
    g_settings_lock_tried_ms = 0;
    if (!g_settings_dirty || g_active_window != 0)
        return false;
    if (now_ms < g_settings_dirty_time || now_ms - g_settings_dirty_time <= k_settings_autosave_delay_ms)
        return false;
    // A file that cannot be written (a locked or read-only file, a full disk) is not hammered every frame.
    if (g_settings_save_failing && now_ms - g_settings_save_failed_ms < k_settings_save_retry_ms)
        return false;
    // The frame never waits for another client's save: one try a frame, the change kept meanwhile,
    // until the lock's wait has passed since the first; then the save goes ahead as one that waited.
    const uint64_t real_ms = std::max<uint64_t>(platform::elapsed_ms64(), 1);
    const bool waited_enough = tried_ms != 0 && real_ms - tried_ms >= k_settings_lock_wait_ms;
    const SaveOutcome outcome = save_settings_file_waiting(0, waited_enough);
    if (outcome == SaveOutcome::held_elsewhere) {
        g_settings_lock_tried_ms = tried_ms != 0 ? tried_ms : real_ms;
        return false;
    }
    if (outcome == SaveOutcome::saved) {
        g_settings_save_failing = 0;
        g_settings_save_failed_ms = 0;
        return true;
    }
    g_settings_save_failing = 1;
    g_settings_save_failed_ms = now_ms;
    // The user's file stays as it is (unread at load, read-only, or no way to write it even in place)
    // and the change lives on in memory only: say so, once a change.
    if (!g_settings_path.empty() && g_settings_refusal_shown_time != g_settings_dirty_time) {
        g_settings_refusal_shown_time = g_settings_dirty_time;
        show_toast(translate(g_settings_file_state == SettingsFileState::unreadable ? k_settings_not_saved_text
                                                                                    : k_settings_not_written_text));
    }
    return false;
}
