#include "services/saved_profiles.h"

#include <optional>
#include <unordered_map>

#include "core/addon_state.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "platform/files.h"

std::vector<SavedProfile> g_saved_profiles;
uint8_t g_profiles_loaded = 0;
int32_t g_saved_profile_selection = -1;
uint8_t g_saved_profiles_written = 0;
ProfileFileState g_saved_profiles_file = ProfileFileState::missing;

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

// What "profile.txt" held when this client last read or wrote it. Another game client on the same
// folder rewrites the file too: what it changed since then is what differs from this list.
std::vector<SavedProfile> g_file_list;
// The file's bytes as they were read last (at load or at the last refresh), and what the file held
// right after a failed write of ours that changed it (the first part of the new text, say): the
// file as our own failed write left it, no other writer's list.
std::string g_file_text;
std::optional<std::string> g_damaged_text;

// The file's lines into `out` (the file order, duplicates kept) and its bytes into `data`; the
// file's state.
ProfileFileState read_profile_file(std::vector<SavedProfile>& out, std::string& data)
{
    out.clear();
    data.clear();
    const std::string path = saved_profiles_path();
    if (path.empty() || !platform::stat_file(path).exists)
        return ProfileFileState::missing;
    if (platform::stat_file(path).is_directory || !platform::read_file(path, data, k_saved_profiles_file_max + 1))
        return ProfileFileState::unreadable;
    ProfileFileState state = ProfileFileState::read;
    if (data.size() > k_saved_profiles_file_max) {
        // Not a list this add-on wrote: the profiles within the bound are shown, and the file is
        // never written over (that would lose the rest).
        data.resize(k_saved_profiles_file_max);
        state = ProfileFileState::unreadable;
    }
    size_t at = 0;
    while (at < data.size()) {
        const size_t nl = data.find('\n', at);
        const size_t end = nl == std::string::npos ? data.size() : nl;
        std::string_view line(data.data() + at, end - at);
        at = end + 1;
        if (line.size() > 16383)
            line = line.substr(0, 16383);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        SavedProfile p{sanitize_profile_field(line.substr(0, tab), ProfileField::name),
                       sanitize_profile_field(line.substr(tab + 1), ProfileField::text)};
        if (!p.name.empty() && !p.text.empty())
            out.push_back(std::move(p));
    }
    return state;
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
// or changed entries and without the ones it deleted. The file's order, then our own entries that
// the file lacks.
std::vector<SavedProfile> merged_with_file(const std::vector<SavedProfile>& file_now)
{
    const std::vector<SavedProfile>& base = g_file_list;
    const std::vector<SavedProfile>& mine = g_saved_profiles;
    const KeyedList base_keys = keyed(base);
    const KeyedList mine_keys = keyed(mine);
    const KeyedList file_keys = keyed(file_now);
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
        // Kept only when changed here: an entry we left as it was and the file lacks was deleted
        // by another writer.
        if (changed_by_us(key, mine[i].text))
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
    g_saved_profiles_file = read_profile_file(g_saved_profiles, g_file_text);
    g_file_list = g_saved_profiles;
    g_damaged_text.reset();
}

void refresh_saved_profiles()
{
    if (!g_profiles_loaded) {
        load_saved_profiles();
        return;
    }
    std::vector<SavedProfile> file_now;
    std::string data;
    const ProfileFileState state = read_profile_file(file_now, data);
    g_saved_profiles_file = state;
    // A file that could not be read whole tells nothing of the other writer: the list stays, and the
    // write that follows is refused. Nor does a file that is gone: another client writes an empty
    // list, never none, and a synced drive that is not mounted must not empty the list here.
    if (state != ProfileFileState::read)
        return;
    // Nor does a file cut short: every write ends the file with a line end, so a last line without
    // one is what a writer stopped midway, or a sync tool's partial copy, left. Its missing entries
    // were not deleted and its cut line is no change. Nor does the file as our own failed write left
    // it. The list stays, and the next write puts the file back whole.
    const bool cut = !data.empty() && data.back() != '\n';
    const bool our_failed_write = g_damaged_text && *g_damaged_text == data;
    if (cut || our_failed_write)
        return;
    g_file_text = std::move(data);
    if (same_list(file_now, g_file_list))
        return;
    const int32_t at = g_saved_profile_selection;
    const std::string selected = at >= 0 && at < static_cast<int32_t>(g_saved_profiles.size())
                                     ? keyed(g_saved_profiles).keys[static_cast<size_t>(at)]
                                     : std::string();
    g_saved_profiles = merged_with_file(file_now);
    g_file_list = std::move(file_now);
    // The selection follows its entry; one another writer deleted is no longer selected.
    g_saved_profile_selection = index_of_key(selected);
}

namespace {

// Writes the list; `busy`: another client held the file past the wait, and nothing is written.
bool write_saved_profiles(bool busy)
{
    std::string data;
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
    return true;
}

// Held from the read of the file to the write of the merged list, so that a second client's save
// never falls between the two (it waits, or finds the file held and says so).
void hold_profile_file(std::optional<platform::UpdateLock>& lock)
{
    const std::string path = saved_profiles_path();
    if (!path.empty())
        lock.emplace(path, k_saved_profiles_lock_wait_ms);
}

bool busy(const std::optional<platform::UpdateLock>& lock) { return lock && lock->busy(); }

} // namespace

bool save_saved_profiles() { return write_saved_profiles(false); }

int32_t store_saved_profile(std::string_view name, std::string_view text)
{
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
            write_saved_profiles(busy(lock));
            return static_cast<int32_t>(i);
        }
    if (g_saved_profiles.size() >= k_saved_profile_cap)
        return -2;
    g_saved_profiles.push_back({n, t});
    write_saved_profiles(busy(lock));
    return static_cast<int32_t>(g_saved_profiles.size() - 1);
}

bool delete_saved_profile(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_saved_profiles.size()))
        return false;
    const std::string key = keyed(g_saved_profiles).keys[static_cast<size_t>(index)];
    std::optional<platform::UpdateLock> lock;
    hold_profile_file(lock);
    refresh_saved_profiles();
    const int32_t at = index_of_key(key);
    if (at >= 0)
        g_saved_profiles.erase(g_saved_profiles.begin() + at);
    // Gone from the file already (another writer deleted it): the write confirms the list as it is.
    g_saved_profile_selection = -1;
    return write_saved_profiles(busy(lock));
}
