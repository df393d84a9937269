#include "services/saved_profiles.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/addon_state.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "platform/clock.h"
#include "platform/files.h"

std::vector<SavedProfile> g_saved_profiles;
uint8_t g_profiles_loaded = 0;
int32_t g_saved_profile_selection = -1;
uint8_t g_saved_profiles_written = 0;
ProfileFileState g_saved_profiles_file = ProfileFileState::missing;
uint8_t g_saved_profiles_write_waiting = 0;
std::string g_saved_profiles_waiting_toast;

std::string saved_profiles_path()
{
    if (g_addon_dir.empty())
        return {};
    return platform::join_path(g_addon_dir, "profile.txt");
}

std::string sanitize_profile_field(std::string_view input, ProfileField kind)
{
    if (kind == ProfileField::text) {
        const size_t at = input.find("QEL-PROFIL");
        if (at == std::string_view::npos)
            return {};
        input.remove_prefix(at);
    }
    std::string out(input);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    size_t lead = 0;
    while (lead < out.size() && out[lead] == ' ')
        ++lead;
    out.erase(0, lead);
    if (kind == ProfileField::name) {
        if (out.size() > k_profile_name_max) {
            size_t cut = k_profile_name_max;
            // Cut at a whole UTF-8 character: never keep a lead byte without its continuation bytes.
            while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
                --cut;
            out.resize(cut);
        }
        return out;
    }
    if (out.size() > k_profile_text_max) {
        const size_t semi = out.rfind(';', k_profile_text_max);
        if (semi == std::string::npos || semi < 12)
            return {};
        out.resize(semi);
    }
    return out;
}

namespace {

// The first line of a list this add-on wrote, and the start of a line that records a delete: lines
// with an empty name, which every reader of the list skips. A file without the first line was made
// by hand (or by an older add-on) and is read as it is.
constexpr std::string_view k_list_mark = "\tQEL Kestrix";
constexpr std::string_view k_delete_mark = "\tgelöscht\t";
// Deleted names a written list keeps for the other clients, the oldest dropped first: far more than
// any client deletes between two reads of the other's.
constexpr size_t k_delete_records_max = 1000;

// What "profile.txt" held when this client last read or wrote it. Another game client on the same
// folder rewrites the file too: what it changed since then is what differs from this list.
std::vector<SavedProfile> g_file_list;
// The names the file records as deleted, oldest first: the only evidence that an entry missing
// from the file was deleted and not cut off.
std::vector<std::string> g_file_deleted;
// The file's bytes as they were read last (at load or at the last refresh), and what the file held
// right after a failed write of ours that changed it (the first part of the new text, say): the
// file as our own failed write left it, no other writer's list.
std::string g_file_text;
std::optional<std::string> g_damaged_text;
// Since when (real time) the waiting write has found the file held.
uint64_t g_waiting_since_ms = 0;

struct ProfileFile {
    ProfileFileState state = ProfileFileState::missing;
    std::vector<SavedProfile> list; // the file order, duplicates kept
    std::vector<std::string> deleted;
    std::string data;
    bool ours = false; // written by this add-on: begins with the list's mark
    bool cut = false;  // the last line has no line end
};

// A file of ours whose last line has no line end was cut there (every write ends the file with
// one): that line may hold a text cut short and is left out. A hand-made file keeps it.
ProfileFile read_profile_file()
{
    ProfileFile out;
    std::string& data = out.data;
    const std::string path = saved_profiles_path();
    if (path.empty() || !platform::stat_file(path).exists)
        return out;
    if (platform::stat_file(path).is_directory || !platform::read_file(path, data, k_saved_profiles_file_max + 1)) {
        out.state = ProfileFileState::unreadable;
        return out;
    }
    out.state = ProfileFileState::read;
    if (data.size() > k_saved_profiles_file_max) {
        // Not a list this add-on wrote: the profiles within the bound are shown, and the file is
        // never written over (that would lose the rest).
        data.resize(k_saved_profiles_file_max);
        out.state = ProfileFileState::unreadable;
    }
    out.cut = !data.empty() && data.back() != '\n';
    size_t at = 0;
    while (at < data.size()) {
        const size_t nl = data.find('\n', at);
        const size_t end = nl == std::string::npos ? data.size() : nl;
        std::string_view line(data.data() + at, end - at);
        const bool first = at == 0;
        at = end + 1;
        if (line.size() > 16383)
            line = line.substr(0, 16383);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (first && line == k_list_mark) {
            out.ours = true;
            continue;
        }
        if (out.ours && nl == std::string::npos)
            break;
        if (out.ours && line.substr(0, k_delete_mark.size()) == k_delete_mark) {
            std::string name = sanitize_profile_field(line.substr(k_delete_mark.size()), ProfileField::name);
            if (!name.empty())
                out.deleted.push_back(std::move(name));
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        SavedProfile p{sanitize_profile_field(line.substr(0, tab), ProfileField::name),
                       sanitize_profile_field(line.substr(tab + 1), ProfileField::text)};
        if (!p.name.empty() && !p.text.empty())
            out.list.push_back(std::move(p));
    }
    return out;
}

// Entry keys for the merge: an entry's name and how many entries of that name stand before it (a
// hand-edited file may hold a name twice; each of them is an entry of its own). A hand-edited file
// may hold tens of thousands of lines: keys are found through a hash, never by a walk of the list.
struct KeyedList {
    std::vector<std::string> keys; // one per entry, in list order
    std::unordered_map<std::string, size_t> index;
    const std::string* text_of(const std::string& key, const std::vector<SavedProfile>& list) const
    {
        const auto it = index.find(key);
        return it == index.end() ? nullptr : &list[it->second].text;
    }
};

KeyedList keyed(const std::vector<SavedProfile>& list)
{
    KeyedList out;
    std::unordered_map<std::string_view, size_t> seen;
    seen.reserve(list.size());
    out.index.reserve(list.size());
    out.keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const size_t before = seen[list[i].name]++;
        out.keys.push_back(list[i].name + '\t' + std::to_string(before));
        out.index.emplace(out.keys.back(), i);
    }
    return out;
}

bool same_list(const std::vector<SavedProfile>& a, const std::vector<SavedProfile>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].text != b[i].text)
            return false;
    return true;
}

// The list in memory with what another writer put into the file since this client last read or
// wrote it. Per entry: a change of this client that the file has not taken yet (its write failed)
// stands, so does a delete of ours; otherwise the file's version counts, with another writer's new
// or changed entries and without the ones it deleted. An entry the file lacks counts as deleted
// only when the file records the delete of its name: a file cut at a line end, or written by a
// client that started on a cut file, lacks entries no one deleted. The file's order, then our own
// entries that the file lacks.
std::vector<SavedProfile> merged_with_file(const ProfileFile& file)
{
    const std::vector<SavedProfile>& file_now = file.list;
    const std::vector<SavedProfile>& base = g_file_list;
    const std::vector<SavedProfile>& mine = g_saved_profiles;
    const KeyedList base_keys = keyed(base);
    const KeyedList mine_keys = keyed(mine);
    const KeyedList file_keys = keyed(file_now);
    const std::unordered_set<std::string_view> deleted(file.deleted.begin(), file.deleted.end());
    auto changed_by_us = [&](const std::string& key, const std::string& text) {
        const std::string* was = base_keys.text_of(key, base);
        return !was || *was != text;
    };
    std::vector<SavedProfile> out;
    for (size_t i = 0; i < file_now.size(); ++i) {
        const std::string& key = file_keys.keys[i];
        const std::string* ours = mine_keys.text_of(key, mine);
        if (ours && changed_by_us(key, *ours))
            out.push_back({file_now[i].name, *ours});
        else if (ours || !base_keys.text_of(key, base))
            out.push_back(file_now[i]);
        // else: deleted here, and that delete is newer than anything the file holds of it
    }
    for (size_t i = 0; i < mine.size(); ++i) {
        const std::string& key = mine_keys.keys[i];
        if (file_keys.text_of(key, file_now))
            continue;
        // Dropped only when another writer deleted it and we left it as it was.
        if (changed_by_us(key, mine[i].text) || !deleted.count(mine[i].name))
            out.push_back(mine[i]);
    }
    return out;
}

// The index of the entry of `g_saved_profiles` with that key; -1 when none has it.
int32_t index_of_key(const std::string& key)
{
    if (key.empty())
        return -1;
    const KeyedList now = keyed(g_saved_profiles);
    const auto it = now.index.find(key);
    return it == now.index.end() ? -1 : static_cast<int32_t>(it->second);
}

} // namespace

void load_saved_profiles()
{
    g_profiles_loaded = 1;
    ProfileFile file = read_profile_file();
    g_saved_profiles_file = file.state;
    g_saved_profiles = std::move(file.list);
    g_file_deleted = std::move(file.deleted);
    g_file_text = std::move(file.data);
    g_file_list = g_saved_profiles;
    g_damaged_text.reset();
    g_saved_profiles_write_waiting = 0;
    g_saved_profiles_waiting_toast.clear();
}

void refresh_saved_profiles()
{
    if (!g_profiles_loaded) {
        load_saved_profiles();
        return;
    }
    ProfileFile file = read_profile_file();
    g_saved_profiles_file = file.state;
    // A file that could not be read whole tells nothing of the other writer: the list stays, and the
    // write that follows is refused. Nor does a file that is gone: another client writes an empty
    // list, never none, and a synced drive that is not mounted must not empty the list here.
    if (file.state != ProfileFileState::read)
        return;
    // Nor does a hand-made file cut short (its cut line may be a change no one made), nor the file
    // as our own failed write left it. The list stays, and the next write puts the file back whole.
    // Of a file of ours the whole lines count: the cut one is left out already.
    const bool our_failed_write = g_damaged_text && *g_damaged_text == file.data;
    if ((file.cut && !file.ours) || our_failed_write)
        return;
    g_file_text = std::move(file.data);
    g_file_deleted = file.deleted;
    if (same_list(file.list, g_file_list))
        return;
    const int32_t at = g_saved_profile_selection;
    const std::string selected = at >= 0 && at < static_cast<int32_t>(g_saved_profiles.size())
                                     ? keyed(g_saved_profiles).keys[static_cast<size_t>(at)]
                                     : std::string();
    g_saved_profiles = merged_with_file(file);
    g_file_list = std::move(file.list);
    // The selection follows its entry; one another writer deleted is no longer selected.
    g_saved_profile_selection = index_of_key(selected);
}

namespace {

// The deletes the list records: the file's, then ours since it was read (an entry of the file the
// list lacks), without the names the list holds again; the newest k_delete_records_max of them.
std::vector<std::string> deletes_to_record()
{
    std::vector<std::string> out;
    std::unordered_set<std::string_view> taken;
    for (const SavedProfile& p : g_saved_profiles)
        taken.insert(p.name);
    const KeyedList mine_keys = keyed(g_saved_profiles);
    const KeyedList base_keys = keyed(g_file_list);
    std::vector<std::string_view> names(g_file_deleted.begin(), g_file_deleted.end());
    for (size_t i = 0; i < g_file_list.size(); ++i)
        if (!mine_keys.index.count(base_keys.keys[i]))
            names.push_back(g_file_list[i].name);
    for (const std::string_view name : names)
        if (taken.insert(name).second)
            out.emplace_back(name);
    if (out.size() > k_delete_records_max)
        out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(k_delete_records_max));
    return out;
}

// Writes the list; `busy`: another client held the file past the wait, and nothing is written.
bool write_saved_profiles(bool busy)
{
    std::vector<std::string> deleted = deletes_to_record();
    std::string data(k_list_mark);
    data += '\n';
    for (const std::string& name : deleted) {
        data += k_delete_mark;
        data += name;
        data += '\n';
    }
    for (const SavedProfile& p : g_saved_profiles) {
        data += p.name;
        data += '\t';
        data += p.text;
        data += '\n';
    }
    const std::string path = saved_profiles_path();
    g_saved_profiles_written = 0;
    if (path.empty() || busy || g_saved_profiles_file == ProfileFileState::unreadable) {
        show_toast(translate("Profil-Liste konnte nicht gespeichert werden"));
        return false;
    }
    if (!platform::write_file_replace(path, data)) {
        // A write that fails gives up before it touches the file, but for a disk that fails midway.
        std::string now;
        if (platform::read_file(path, now, k_saved_profiles_file_max + 1) && now != g_file_text)
            g_damaged_text = std::move(now);
        show_toast(translate("Profil-Liste konnte nicht gespeichert werden"));
        return false;
    }
    g_file_text = std::move(data);
    g_damaged_text.reset();
    g_saved_profiles_written = 1;
    g_saved_profiles_file = ProfileFileState::read;
    g_file_list = g_saved_profiles;
    g_file_deleted = std::move(deleted);
    return true;
}

// Held from the read of the file to the write of the merged list, so that a second client's save
// never falls between the two. Tried only briefly: this runs on the render thread, and a file held
// by the other client is tried again on the next frames (serve_saved_profiles_write).
void hold_profile_file(std::optional<platform::UpdateLock>& lock)
{
    const std::string path = saved_profiles_path();
    if (!path.empty())
        lock.emplace(path, k_saved_profiles_lock_try_ms);
}

bool busy(const std::optional<platform::UpdateLock>& lock) { return lock && lock->busy(); }

// The write of a store or delete whose change is in the list: now, or while the file is held by
// another client, on later frames (the bound counts from `first_try`).
bool write_or_wait(const std::optional<platform::UpdateLock>& lock, uint64_t first_try)
{
    g_saved_profiles_waiting_toast.clear();
    if (busy(lock)) {
        g_saved_profiles_write_waiting = 1;
        g_waiting_since_ms = first_try;
        g_saved_profiles_written = 0;
        return false;
    }
    g_saved_profiles_write_waiting = 0;
    return write_saved_profiles(false);
}

} // namespace

bool save_saved_profiles() { return write_saved_profiles(false); }

void serve_saved_profiles_write()
{
    if (!g_saved_profiles_write_waiting)
        return;
    std::optional<platform::UpdateLock> lock;
    hold_profile_file(lock);
    if (busy(lock)) {
        if (platform::elapsed_ms64() - g_waiting_since_ms < k_saved_profiles_lock_wait_ms)
            return;
        // Held past the bound: the toast of a failed write, and the change stays in the list for
        // the next write.
        g_saved_profiles_write_waiting = 0;
        g_saved_profiles_waiting_toast.clear();
        write_saved_profiles(true);
        return;
    }
    g_saved_profiles_write_waiting = 0;
    const std::string toast = std::move(g_saved_profiles_waiting_toast);
    g_saved_profiles_waiting_toast.clear();
    refresh_saved_profiles();
    if (write_saved_profiles(false) && !toast.empty())
        show_toast(toast);
}

void finish_saved_profiles_write()
{
    if (!g_saved_profiles_write_waiting)
        return;
    const uint64_t waited = platform::elapsed_ms64() - g_waiting_since_ms;
    const std::string path = saved_profiles_path();
    g_saved_profiles_write_waiting = 0;
    g_saved_profiles_waiting_toast.clear();
    if (path.empty())
        return;
    const platform::UpdateLock lock(
        path, waited < k_saved_profiles_lock_wait_ms ? static_cast<uint32_t>(k_saved_profiles_lock_wait_ms - waited) : 0);
    if (lock.busy())
        return;
    refresh_saved_profiles();
    write_saved_profiles(false);
}

int32_t store_saved_profile(std::string_view name, std::string_view text)
{
    const uint64_t first_try = platform::elapsed_ms64();
    std::optional<platform::UpdateLock> lock;
    hold_profile_file(lock);
    refresh_saved_profiles();
    const std::string n = sanitize_profile_field(name, ProfileField::name);
    const std::string t = sanitize_profile_field(text, ProfileField::text);
    if (n.empty() || t.empty())
        return -1;
    for (size_t i = 0; i < g_saved_profiles.size(); ++i)
        if (g_saved_profiles[i].name == n) {
            g_saved_profiles[i].text = t;
            write_or_wait(lock, first_try);
            return static_cast<int32_t>(i);
        }
    if (g_saved_profiles.size() >= k_saved_profile_cap)
        return -2;
    g_saved_profiles.push_back({n, t});
    write_or_wait(lock, first_try);
    return static_cast<int32_t>(g_saved_profiles.size() - 1);
}

bool delete_saved_profile(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_saved_profiles.size()))
        return false;
    const std::string key = keyed(g_saved_profiles).keys[static_cast<size_t>(index)];
    const uint64_t first_try = platform::elapsed_ms64();
    std::optional<platform::UpdateLock> lock;
    hold_profile_file(lock);
    refresh_saved_profiles();
    const int32_t at = index_of_key(key);
    if (at >= 0)
        g_saved_profiles.erase(g_saved_profiles.begin() + at);
    // Gone from the file already (another writer deleted it): the write confirms the list as it is.
    g_saved_profile_selection = -1;
    return write_or_wait(lock, first_try);
}
