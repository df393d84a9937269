#include "services/saved_profiles.h"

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

void load_saved_profiles()
{
    g_profiles_loaded = 1;
    g_saved_profiles.clear();
    g_saved_profiles_file = ProfileFileState::missing;
    const std::string path = saved_profiles_path();
    std::string data;
    if (path.empty() || !platform::stat_file(path).exists)
        return;
    if (platform::stat_file(path).is_directory || !platform::read_file(path, data, k_saved_profiles_file_max + 1)) {
        g_saved_profiles_file = ProfileFileState::unreadable;
        return;
    }
    g_saved_profiles_file = ProfileFileState::read;
    if (data.size() > k_saved_profiles_file_max) {
        // Not a list this add-on wrote: the profiles within the bound are shown, and the file is
        // never written over (that would lose the rest).
        data.resize(k_saved_profiles_file_max);
        g_saved_profiles_file = ProfileFileState::unreadable;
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
            g_saved_profiles.push_back(std::move(p));
    }
}

bool save_saved_profiles()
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
    if (path.empty() || g_saved_profiles_file == ProfileFileState::unreadable ||
        !platform::write_file_replace(path, data)) {
        show_toast(translate("Profil-Liste konnte nicht gespeichert werden"));
        return false;
    }
    g_saved_profiles_written = 1;
    g_saved_profiles_file = ProfileFileState::read;
    return true;
}

int32_t store_saved_profile(std::string_view name, std::string_view text)
{
    if (!g_profiles_loaded)
        load_saved_profiles();
    const std::string n = sanitize_profile_field(name, ProfileField::name);
    const std::string t = sanitize_profile_field(text, ProfileField::text);
    if (n.empty() || t.empty())
        return -1;
    for (size_t i = 0; i < g_saved_profiles.size(); ++i)
        if (g_saved_profiles[i].name == n) {
            g_saved_profiles[i].text = t;
            save_saved_profiles();
            return static_cast<int32_t>(i);
        }
    if (g_saved_profiles.size() >= k_saved_profile_cap)
        return -2;
    g_saved_profiles.push_back({n, t});
    save_saved_profiles();
    return static_cast<int32_t>(g_saved_profiles.size() - 1);
}
