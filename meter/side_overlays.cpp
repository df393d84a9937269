// [SECTION] State
// [SECTION] Overlay window rules
// [SECTION] Skill icons
// [SECTION] Streamer skill bar
// [SECTION] Current-DPS box
// [SECTION] Fight-end summary
// [SECTION] The pass
#include "meter/side_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/loader_api.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "feed/skill_casts.h"
#include "liveview/number_format.h"
#include "meter/meter_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/companion_link.h"
#include "services/icon_cache.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/vector_icons.h"

// [SECTION] State ------------------------------------------------------------------------------------

float g_streamer_alpha = 0;
// Tick at which the pointer came to rest on the unlocked bar, 0 while it is elsewhere or the left
// button is down. The move hint waits until more than 1000 ms have passed since then.
uint64_t g_streamer_hover_since = 0;
// Nonzero makes the overlays take their stored positions again for one pass; draw_streamer_tools
// clears it after the last overlay.
uint8_t g_side_pos_reset_pending = 0;

float g_current_dps_alpha = 0;
// DPS samples for the graph, oldest first. New ones go in at the back and the front one is dropped
// once the length passes k_dps_history_max.
std::vector<float> g_dps_history;
uint64_t g_last_dps_sample_ms = 0;

// The fight on display, held as a copy so that it stays readable while g_side_window_data moves on
// to the next fight.
SideWindowData g_summary_copy;
// Start tick of the display time. 0 means that no summary is up, so closing or fading out sets it
// back to 0.
uint64_t g_summary_shown_since = 0;
// Hover state found while drawing the previous frame. It has to outlive the frame because
// visibility is decided before the window exists, and it holds the summary open past its time.
uint8_t g_summary_hovered = 0;
float g_summary_alpha = 0;
// Stamp of the last summary seen from the present source, shown or not. -1 means none seen yet, so
// a summary already on hand is not mistaken for a fight that just ended.
int64_t g_last_summary_stamp = -1;
uint8_t g_summary_last_local = 0;
// Set once the present source was seen without a summary while no stamp was known. The first
// summary after that is then known to be new.
uint8_t g_summary_source_empty = 0;
// 1 asks for a preview; take_new_summary serves it once and sets 2. Any nonzero value also lets a
// first summary through that would otherwise count as old.
int32_t g_summary_preview_request = 0;

// Default source of the skill bar. The static buffer and the strings in `out` keep their capacity
// between frames, so repeated calls allocate little. The static buffer also means that two threads
// must not call it at once.
void copy_skill_cast_history(std::vector<StreamerCast>& out, uint64_t& last_cast_ms)
{
    static std::vector<SkillCastEntry> copy;
    copy_skill_casts(copy, last_cast_ms);
    out.resize(copy.size());
    for (size_t i = 0; i < copy.size(); ++i) {
        out[i].skill_id = copy[i].skill_id;
        out[i].name.assign(copy[i].name);
        out[i].time_ms = copy[i].time;
        out[i].state = copy[i].state;
    }
}
// The bar reads its casts through this pointer, so another source can be put in its place;
// reset_side_overlays puts the default back.
StreamerCastSource g_streamer_cast_source = copy_skill_cast_history;

// Returns the state above to its start values, including the cast source. The stamp has to go back
// to -1 rather than 0, because 0 would count as a summary already seen.
void reset_side_overlays()
{
    g_streamer_alpha = 0;
    g_streamer_hover_since = 0;
    g_side_pos_reset_pending = 0;
    g_current_dps_alpha = 0;
    g_dps_history.clear();
    g_last_dps_sample_ms = 0;
    g_summary_copy = SideWindowData{};
    g_summary_shown_since = 0;
    g_summary_hovered = 0;
    g_summary_alpha = 0;
    g_last_summary_stamp = -1;
    g_summary_last_local = 0;
    g_summary_source_empty = 0;
    g_summary_preview_request = 0;
    g_streamer_cast_source = copy_skill_cast_history;
}

// [SECTION] Overlay window rules ---------------------------------------------------------------------

namespace {

const ImVec4 k_gold(1.0f, 0.8f, 0.251f, 1.0f);

float fade_step(float alpha, float target) { return step_fade_alpha(alpha, target, ImGui::GetIO().DeltaTime); }

// With Once, ImGui applies the stored position the first time the window appears and leaves later
// drags alone. A pending reset needs Always, or the window would ignore its new coordinates.
ImGuiCond placement_condition() { return g_side_pos_reset_pending ? ImGuiCond_Always : ImGuiCond_Once; }

// Flags shared by the overlays. ImGui's own saved settings are off because the positions live in
// g_settings, and the background is off because each overlay paints its own panel into the draw
// list, where it fades with the rest.
ImGuiWindowFlags overlay_flags(bool auto_resize)
{
    ImGuiWindowFlags f = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (auto_resize)
        f |= ImGuiWindowFlags_AlwaysAutoResize;
    // When locked, the overlay lets the mouse through to what lies behind it. Opening the options
    // lifts this, so the overlays can be placed without unlocking first.
    if (g_settings.xlock && !g_options_open)
        f |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoMouseInputs;
    return f;
}

// Takes over a position the user dragged to. It reads the current window, so it has to run between
// Begin and End.
void store_position(float& x, float& y)
{
    const ImVec2 p = ImGui::GetWindowPos();
    // The half-pixel tolerance keeps rounding differences from marking the settings dirty frame
    // after frame.
    if (std::fabs(p.x - x) > 0.5f || std::fabs(p.y - y) > 0.5f) {
        x = p.x;
        y = p.y;
        mark_settings_dirty();
    }
}

// Ends an overlay window: fade applied to what it drew, then the pushed padding.
void end_overlay(float alpha)
{
    // The window pointer is fetched and its vertices are faded before End, since afterwards
    // another window is the current one.
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    fade_window_vertices(w, alpha);
    ImGui::End();
    ImGui::PopStyleVar();
}

// Scales the alpha byte and leaves the colour bytes alone: alpha 255 with factor 0.75 gives 191.
// The factor must lie between 0 and 1, or the shifted value could run past the byte.
ImU32 with_alpha(ImU32 c, float factor)
{
    const ImU32 a = static_cast<ImU32>(static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xffu) * factor);
    return (c & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
}

// Combat alone is enough. Otherwise g_game_running selects which of the two fight flags counts.
bool busy() { return g_in_combat || (g_game_running ? g_fight_active : g_view_fight_running); }

ImTextureID texture_of(const LoaderTexture* t) { return t ? reinterpret_cast<ImTextureID>(t->resource) : nullptr; }

} // namespace

// [SECTION] Skill icons ------------------------------------------------------------------------------
// The full tables come from the game's skill data; only the rows we can vouch for are built in.

const SkillIconIdRow k_skill_icon_by_id[] = {
    {1110, 0, 0},
    {1115, 1, 0},
};
// The rows must stay in ascending skill id order, because find_builtin_icon_row searches them with
// lower_bound.
const size_t k_skill_icon_by_id_count = sizeof k_skill_icon_by_id / sizeof k_skill_icon_by_id[0];

// Sorted by hash, not by name, for the same kind of search. The hash is taken over the folded
// name, so a new row needs the hash of what fold_skill_name returns.
const SkillIconNameRow k_skill_icon_by_name[] = {
    {0xE8D8495B384F9E03ull, 824, {}}, // "healing signet"
};
const size_t k_skill_icon_by_name_count = sizeof k_skill_icon_by_name / sizeof k_skill_icon_by_name[0];

// Addressed by position: the row number found in the two tables above is the index here. Inserting
// or reordering rows would give skills the wrong icon.
const RenderIconRow k_render_icon_table[] = {
    {{0x3A, 0x48, 0x77, 0x70, 0xD4, 0xA0, 0xE0, 0x06, 0xD0, 0xA0, 0xE5, 0x7C, 0x68, 0xA6, 0x39, 0xBF, 0x70, 0x03, 0xA5,
      0xBC},
     102940},
};
const size_t k_render_icon_count = sizeof k_render_icon_table / sizeof k_render_icon_table[0];

// Brings a skill name into the form that is hashed: outer blanks and control bytes removed, ASCII
// capitals and the accented capitals of UTF-8 Latin-1 made lower case. " Ärger " becomes "ärger".
// Other bytes pass through unchanged.
std::string fold_skill_name(std::string_view name)
{
    size_t b = 0, e = name.size();
    // The unsigned comparison matters: where char is signed, UTF-8 bytes from 0x80 up would be
    // negative and be trimmed like blanks.
    while (b < e && static_cast<unsigned char>(name[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(name[e - 1]) <= 0x20)
        --e;
    std::string out;
    out.reserve(e - b);
    for (size_t i = b; i < e; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c + 32));
        } else if (c == 0xC3 && i + 1 < e) {
            const unsigned char n = static_cast<unsigned char>(name[i + 1]);
            out.push_back(static_cast<char>(c));
            // After the lead byte C3, 80 to 9E are the capitals À to Þ, and their small letters
            // lie 0x20 higher: Ä is C3 84, ä is C3 A4. 97 is the multiplication sign, which would
            // turn into the division sign, so it is left out.
            if (n >= 0x80 && n <= 0x9E && n != 0x97) {
                out.push_back(static_cast<char>(n + 0x20));
                // The second byte has been written already, so it is skipped. In the other case it
                // stays for the next round, which copies it unchanged.
                ++i;
            }
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The id decides first and the hashed name is the fallback. Returns -1 when neither matches; a row
// number returned may still lie past the end of k_render_icon_table, so callers have to check it.
int32_t find_builtin_icon_row(uint32_t skill_id, std::string_view name)
{
    const SkillIconIdRow* id_end = k_skill_icon_by_id + k_skill_icon_by_id_count;
    // lower_bound gives the first row that is not smaller, which may be the end or a different id.
    // Hence both tests before the row is used.
    const SkillIconIdRow* by_id = std::lower_bound(k_skill_icon_by_id, id_end, skill_id,
                                                   [](const SkillIconIdRow& r, uint32_t v) { return r.skill_id < v; });
    if (by_id != id_end && by_id->skill_id == skill_id)
        return by_id->icon_row;
    if (name.empty())
        return -1;
    const uint64_t h = fnv1a64(fold_skill_name(name));
    const SkillIconNameRow* name_end = k_skill_icon_by_name + k_skill_icon_by_name_count;
    const SkillIconNameRow* by_name = std::lower_bound(k_skill_icon_by_name, name_end, h,
                                                       [](const SkillIconNameRow& r, uint64_t v) { return r.hash < v; });
    if (by_name != name_end && by_name->hash == h)
        return by_name->icon_row;
    return -1;
}

std::string builtin_icon_texture_id(const RenderIconRow& row) { return "QEL_IC_" + std::to_string(row.file_id); }

// Writes the signature as upper-case hex, high half of the byte first, so 0x3A becomes "3A"; the
// file id and ".png" follow.
std::string builtin_icon_render_path(const RenderIconRow& row)
{
    static const char k_hex[] = "0123456789ABCDEF";
    std::string out = "/file/";
    for (uint8_t b : row.signature) {
        out.push_back(k_hex[b >> 4]);
        out.push_back(k_hex[b & 15]);
    }
    out.push_back('/');
    out.append(std::to_string(row.file_id)).append(".png");
    return out;
}

// A record counts only once its image has loaded.
static LoaderTexture* loaded(LoaderTexture* t) { return t && t->resource ? t : nullptr; }

// Fills g_skill_icon_paths from a text file with one skill per line: the decimal id, a tab, the
// render path. The file is read before the lock is taken, so other users of the lock wait for the
// parsing but not for the disk.
void read_skill_icon_index()
{
    const std::string path = build_icon_index_path();
    std::string text;
    // Bounded: the render thread waits for the read.
    if (path.empty() || !platform::read_file(path, text, k_icon_index_max))
        return;
    std::lock_guard<std::mutex> lock(g_icon_lock);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, std::min<size_t>(end - pos, 511)); // a 512-byte line buffer
        // Moves on from the real line end, not from the cut at 511, so that the rest of an
        // overlong line is not read as a line of its own.
        pos = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        uint64_t id = 0;
        bool too_big = false;
        // Reading stops at the first character that is not a digit, and a line without leading
        // digits leaves id 0, which is rejected below. too_big stays set once raised, so a very
        // long number cannot wrap around into a valid id.
        for (size_t i = 0; i < tab && line[i] >= '0' && line[i] <= '9'; ++i) {
            id = id * 10 + static_cast<uint64_t>(line[i] - '0');
            too_big = too_big || id > 0xffffffffull;
        }
        std::string_view render = line.substr(tab + 1);
        // Drops the carriage return of files with Windows line ends, which would otherwise become
        // part of the path.
        while (!render.empty() && (render.back() == '\r' || render.back() == '\n'))
            render.remove_suffix(1);
        // A number past 32 bits names no skill: skipped rather than cut to another skill's id. The path
        // must pass the download's own check: a line cut short (a full disk, a crash) would otherwise
        // stand for that skill, which is then never looked up again.
        if (id == 0 || too_big || render.size() > 199 || !valid_render_path(render))
            continue;
        // A later line for the same skill replaces an earlier one.
        g_skill_icon_paths[static_cast<uint32_t>(id)] = std::string(render);
    }
}

// Looks for the icon in order: built-in table, texture already known to the loader, companion,
// icon index on disk, and last a lookup by the worker. Returns nullptr until an image has loaded;
// the bar then draws a tile and asks again next frame.
LoaderTexture* find_skill_icon_texture(const StreamerCast& cast)
{
    if (!g_loader_api || !g_loader_api->texture_get_or_create_from_url || !g_loader_api->texture_get)
        return nullptr;
    const int32_t row = find_builtin_icon_row(cast.skill_id, cast.name);
    // A table hit whose render row is not built in falls through to the steps after it.
    if (row >= 0 && static_cast<size_t>(row) < k_render_icon_count) {
        const RenderIconRow& r = k_render_icon_table[row];
        const std::string id = builtin_icon_texture_id(r);
        // Asks for the existing texture first, so a request is made only when the loader has no
        // record under this id.
        if (LoaderTexture* t = g_loader_api->texture_get(id.c_str()))
            return loaded(t);
        return loaded(get_render_icon_texture(id.c_str(), builtin_icon_render_path(r).c_str()));
    }
    bool online = false;
    {
        // The lock covers just the read of the flag and is released before the loader is called.
        std::lock_guard<std::mutex> lock(g_link_lock);
        online = g_companion_online != 0;
    }
    // Both the companion and the render path use this id for their texture. Whichever creates the
    // record first answers later calls, even if the companion goes on or off line in between.
    const std::string id = "QEL_SK_" + std::to_string(cast.skill_id);
    LoaderTexture* t = g_loader_api->texture_get(id.c_str());
    if (!t && online) {
        char base[96];
        std::snprintf(base, sizeof base, "http://%s:%u", g_companion_endpoint.host.c_str(),
                      static_cast<unsigned>(g_companion_endpoint.port));
        const std::string path = "/api/live/skillicon?id=" + std::to_string(cast.skill_id);
        return loaded(g_loader_api->texture_get_or_create_from_url(id.c_str(), base, path.c_str()));
    }
    // A record without an image is still loading or has failed. It yields nullptr here and does
    // not start a second request by another route.
    if (t)
        return loaded(t);
    if (!g_icon_lock_ready.load())
        return nullptr;
    // The flag is set before the read, so a missing or unreadable file is tried once and not again
    // each frame.
    if (!g_icon_index_loaded) {
        g_icon_index_loaded = true;
        read_skill_icon_index();
    }
    std::string render;
    // Tells a skill that is not in the map from one stored with an empty path. The latter gives no
    // icon but is not queued for another lookup.
    bool absent = false;
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        const auto it = g_skill_icon_paths.find(cast.skill_id);
        if (it != g_skill_icon_paths.end()) {
            render = it->second;
        } else {
            absent = true;
            // The bar asks again every frame while an icon is missing, so an id already waiting is
            // not added twice, and the cap bounds the queue. An id turned away by the cap gets
            // another chance on a later call.
            if (g_pending_skill_ids.size() < k_pending_ids_cap &&
                std::find(g_pending_skill_ids.begin(), g_pending_skill_ids.end(), cast.skill_id) == g_pending_skill_ids.end())
                g_pending_skill_ids.push_back(cast.skill_id);
        }
    }
    // The worker is started only after the block above has released g_icon_lock.
    if (absent) {
        ensure_icon_worker();
        return nullptr;
    }
    return render.empty() ? nullptr : loaded(get_render_icon_texture(id.c_str(), render.c_str()));
}

// [SECTION] Streamer skill bar -----------------------------------------------------------------------

static std::vector<StreamerCast> g_bar_casts; // the frame's copy, kept for its capacity

static void draw_fallback_tile(ImDrawList* dl, const StreamerCast& c, ImVec2 a, ImVec2 b, int alpha)
{
    // The tile colour comes from a hash of the name, or of the id when there is no name, so a
    // skill keeps its colour from frame to frame. The remainders keep red and green within 60 to
    // 179 and blue within 70 to 189, dark enough for white text.
    const std::string key = c.name.empty() ? std::to_string(c.skill_id) : c.name;
    const uint32_t h = fnv1a32(key);
    dl->AddRectFilled(a, b,
                      IM_COL32(60 + h % 120, 60 + (h >> 8) % 120, 70 + (h >> 16) % 120, alpha), 3.0f,
                      k_round_all_corners);
    std::string label = "#";
    // Lengths count bytes. "Heal" gives "He"; "Ärger" starts with a two-byte letter, so three
    // bytes are needed to give "Är".
    if (!c.name.empty())
        label = c.name.substr(0, static_cast<unsigned char>(c.name[0]) >= 0x80 ? 3 : 2);
    const ImVec2 ts = ImGui::CalcTextSize(label.c_str());
    dl->AddText(ImVec2(a.x + (b.x - a.x - ts.x) * 0.5f, a.y + (b.y - a.y - ts.y) * 0.5f), IM_COL32(255, 255, 255, alpha),
                label.c_str());
}

static void draw_state_border(ImDrawList* dl, const StreamerCast& c, ImVec2 a, ImVec2 b, float f, int alpha)
{
    // The border shows the cast state: 0 pulses, 1 is a faint gold, 2 is red with a cross, and
    // other values get cyan. Except for the pulse, the strength follows the tile's place in the
    // bar.
    switch (c.state) {
    case 0: {
        // The sine swings the alpha between 65 and 255, so it stays within a byte. One pulse lasts
        // about 0.7 seconds.
        const int pulse = static_cast<int>(160.0 + 95.0 * std::sin(9.0 * ImGui::GetTime()));
        dl->AddRect(a, b, IM_COL32(255, 204, 64, pulse), 3.0f, k_round_all_corners, 2.5f);
        break;
    }
    case 1: dl->AddRect(a, b, IM_COL32(255, 204, 64, static_cast<int>(f * 110.0f)), 3.0f, k_round_all_corners, 1.5f); break;
    case 2: {
        const ImU32 red = IM_COL32(230, 70, 70, alpha);
        dl->AddRect(a, b, red, 3.0f, k_round_all_corners, 1.5f);
        dl->AddLine(ImVec2(a.x + 5, a.y + 5), ImVec2(b.x - 5, b.y - 5), red, 2.0f);
        dl->AddLine(ImVec2(b.x - 5, a.y + 5), ImVec2(a.x + 5, b.y - 5), red, 2.0f);
        break;
    }
    default: dl->AddRect(a, b, IM_COL32(80, 210, 220, alpha), 3.0f, k_round_all_corners, 1.5f); break;
    }
}

static void draw_streamer_bar(uint64_t now)
{
    // A bar switched off is still processed until its fade has run out; after that the casts are
    // not even copied.
    if (!g_settings.st_on && g_streamer_alpha <= 0.01f)
        return;
    uint64_t last_cast = 0;
    g_streamer_cast_source(g_bar_casts, last_cast);
    float target = 1.0f;
    // Full strength needs a cast within the last 15 seconds or open options. Otherwise the bar
    // rests at 0.35, and switched off it goes to 0.
    if (!g_settings.st_on)
        target = 0.0f;
    else if (!g_options_open && (last_cast == 0 || now - last_cast > 15000))
        target = 0.35f;
    g_streamer_alpha = fade_step(g_streamer_alpha, target);
    if (g_streamer_alpha <= 0.01f)
        return;

    // At least one slot, so the width below cannot become negative and the trimming always leaves
    // a valid range.
    const int32_t slots = std::max(g_settings.st_n, 1);
    // Removes from the front, which keeps the newest casts, as the list runs from oldest to
    // newest.
    if (g_bar_casts.size() > static_cast<size_t>(slots))
        g_bar_casts.erase(g_bar_casts.begin(), g_bar_casts.end() - slots);
    const float sz = static_cast<float>(g_settings.st_sz);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // A negative x means that no place has been chosen. The bar is then centred at 80 % of the
    // height: on a 1920 wide display, 10 slots of 48 pixels take 520 with their gaps, so x becomes
    // 700.
    if (g_settings.st_x < 0) {
        g_settings.st_x = std::floor(display.x * 0.5f - (sz + 4.0f) * static_cast<float>(slots) * 0.5f);
        g_settings.st_y = std::floor(display.y * 0.8f);
    }
    // The padding must be pushed before Begin to take effect and is popped in end_overlay. A
    // return added between the two would leave ImGui's stacks unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
    ImGui::SetNextWindowPos(ImVec2(g_settings.st_x, g_settings.st_y), placement_condition(), ImVec2(0, 0));
    ImGui::Begin("##qelstream", nullptr, overlay_flags(true));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float fs = ImGui::GetFontSize();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // The gaps lie between the tiles, so there is one fewer than slots. The width follows the
    // setting, not the casts on hand, so the bar does not change size as casts come in.
    const float w = static_cast<float>(slots) * sz + static_cast<float>(slots - 1) * 4.0f;
    const float h = sz + (g_settings.st_nm ? fs + 4.0f : 0.0f);
    dl->AddRectFilled(ImVec2(o.x - 6, o.y - 6), ImVec2(o.x + w + 6, o.y + h + 6), 0xAA100A08u, 5.0f, k_round_all_corners);
    dl->AddRect(ImVec2(o.x - 6, o.y - 6), ImVec2(o.x + w + 6, o.y + h + 6), 0x5A40CCFFu, 5.0f, k_round_all_corners, 1.0f);

    const size_t n = g_bar_casts.size();
    if (n == 0) {
        const std::string hint = translate("Streamer-Leiste – deine Skills erscheinen hier");
        dl->AddText(ImVec2(o.x + 4, o.y + (h - fs) * 0.5f), 0xFFB0AAAAu, hint.c_str());
    }
    for (size_t i = 0; i < n; ++i) {
        const StreamerCast& c = g_bar_casts[i];
        // Aligns the casts to the right: with 10 slots and 3 casts they take slots 7, 8 and 9, the
        // newest at the right end.
        const int32_t slot = slots - static_cast<int32_t>(n) + static_cast<int32_t>(i);
        // A cast stamped later than `now` counts as age 0; the unsigned difference would otherwise
        // become huge.
        const uint64_t age = now >= c.time_ms ? now - c.time_ms : 0;
        float x0 = o.x + static_cast<float>(slot) * (sz + 4.0f);
        // The offset shrinks from one full slot at age 0 to half a slot at 80 ms and nothing at
        // 160 ms.
        if (age < 160)
            x0 += (1.0f - static_cast<float>(age) / 160.0f) * (sz + 4.0f); // slides in from the right
        const ImVec2 a(x0, o.y), b(x0 + sz, o.y + sz);
        // Older casts are fainter: with four casts the oldest gets about 0.59 and the newest
        // exactly 1.
        const float f = 0.45f + 0.55f * static_cast<float>(i + 1) / static_cast<float>(n);
        const int alpha = static_cast<int>(f * 255.0f);
        if (LoaderTexture* t = find_skill_icon_texture(c))
            dl->AddImage(texture_of(t), a, b, ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, alpha));
        else
            draw_fallback_tile(dl, c, a, b, alpha);
        draw_state_border(dl, c, a, b, f, alpha);
        // Only the newest cast is named, as neighbouring names would overlap below the tiles.
        if (g_settings.st_nm && i + 1 == n) {
            const std::string name = c.name.empty() ? "Skill #" + std::to_string(c.skill_id) : c.name;
            const float tw = ImGui::CalcTextSize(name.c_str()).x;
            // Right-aligned with the tile but kept inside the bar. The outer max wins, so a name
            // wider than the bar starts at its left edge.
            const float tx = std::max(o.x, std::min(o.x + w - tw, x0 + sz - tw));
            dl->AddText(ImVec2(tx, o.y + sz + 3.0f), 0xFFFFFFFFu, name.c_str());
        }
    }
    // Shapes put straight into the draw list take no room in ImGui's layout. The Dummy reserves
    // it, and the auto-resizing window gets its size from that.
    ImGui::Dummy(ImVec2(w, h));

    // A held button means that the window is probably being dragged, so the hint stays away and
    // its waiting time starts over.
    if (!g_settings.xlock && ImGui::IsWindowHovered() && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (g_streamer_hover_since == 0)
            g_streamer_hover_since = now;
        if (now - g_streamer_hover_since > 1000) {
            // The pivot (0, 1) places the lower left corner here, so the hint sits 4 pixels above
            // the panel whatever its height.
            ImGui::SetNextWindowPos(ImVec2(o.x - 6, o.y - 10), ImGuiCond_Always, ImVec2(0, 1));
            draw_tooltip(translate("Ziehen zum Verschieben · Optionen → Streamer-Werkzeuge"));
        }
    } else {
        g_streamer_hover_since = 0;
    }
    store_position(g_settings.st_x, g_settings.st_y);
    end_overlay(g_streamer_alpha);
}

// [SECTION] Current-DPS box --------------------------------------------------------------------------

static void sample_current_dps(uint64_t now)
{
    // Limits the sampling rate independently of the frame rate. The time is noted even when no
    // sample is added below.
    if (now - g_last_dps_sample_ms < k_dps_sample_ms)
        return;
    g_last_dps_sample_ms = now;
    const SideWindowData& d = g_side_window_data;
    // Without a current value nothing is added, but the curve stays during a fight and until
    // g_auto_hide_until_ms. Only then is it cleared, so a short gap in the data does not wipe it.
    if (d.current_present) {
        g_dps_history.push_back(static_cast<float>(d.group_dps_now));
        if (g_dps_history.size() > k_dps_history_max)
            g_dps_history.erase(g_dps_history.begin());
    } else if (!busy() && now >= g_auto_hide_until_ms) {
        g_dps_history.clear();
    }
}

static void draw_current_dps(uint64_t now)
{
    if (!g_settings.cd_on && g_current_dps_alpha <= 0.01f)
        return;
    // Runs before the visibility test, so while the box is enabled but hidden out of combat the
    // history is still kept up to date.
    sample_current_dps(now);
    const SideWindowData& d = g_side_window_data;
    float target = 0.0f;
    // With cd_ooc off the enabled box always shows. With it on, the box needs a fight, a current
    // value, the hold time after a fight or open options.
    if (g_settings.cd_on)
        target = (!g_settings.cd_ooc || busy() || d.current_present || now < g_auto_hide_until_ms || g_options_open) ? 1.0f : 0.0f;
    g_current_dps_alpha = fade_step(g_current_dps_alpha, target);
    if (g_current_dps_alpha <= 0.01f)
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (g_settings.cd_x < 0) {
        g_settings.cd_x = std::floor(display.x * 0.7f);
        g_settings.cd_y = std::floor(display.y * 0.55f);
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
    ImGui::SetNextWindowPos(ImVec2(g_settings.cd_x, g_settings.cd_y), placement_condition(), ImVec2(0, 0));
    ImGui::Begin("##qelcurdps", nullptr, overlay_flags(true));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The window size is the one ImGui worked out from earlier contents, so after a change of text
    // the panel follows a frame late.
    const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
    dl->AddRectFilled(wp, ImVec2(wp.x + ws.x, wp.y + ws.y), 0xBE100A08u, 6.0f, k_round_all_corners);
    dl->AddRect(wp, ImVec2(wp.x + ws.x, wp.y + ws.y), 0x5A40CCFFu, 6.0f, k_round_all_corners, 1.0f);

    const int seconds = d.current_present && d.window_seconds > 0 ? d.window_seconds : 5;
    ImGui::TextColored(k_gold, "%s (%d s)", translate("Aktuelle DPS").c_str(), seconds);

    const float sc = g_settings.cd_sc;
    // The scale has to be set before the text is measured, since CalcTextSize and GetFontSize both
    // follow it. It stays in force until set again, hence the return to 1 before the graph.
    ImGui::SetWindowFontScale(sc * 1.6f);
    const std::string group = d.current_present ? format_grouped_integer(d.group_dps_now) : "-";
    const ImVec2 gs = ImGui::CalcTextSize(group.c_str());
    dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImGui::GetCursorScreenPos(), 0xFFFFFFFFu, group.c_str());
    ImGui::Dummy(gs);

    // The own line never goes below normal size: a setting of 1 would give 0.8 and is raised to 1,
    // while 2 gives 1.6.
    ImGui::SetWindowFontScale(std::max(sc * 0.8f, 1.0f));
    if (g_settings.cd_own) {
        std::string own = translate("Du") + " " + (d.current_present ? format_grouped_integer(d.own_dps_now) : "-");
        // The group value is the divisor, so the share is left out when it is 0. Own 2500 of 10000
        // appends " (25 %)".
        if (d.current_present && d.group_dps_now > 0) {
            char share[32];
            std::snprintf(share, sizeof share, " (%.0f %%)", d.own_dps_now * 100.0 / d.group_dps_now);
            own += share;
        }
        ImGui::TextColored(ImVec4(0.824f, 0.839f, 0.871f, 1.0f), "%s", own.c_str());
    }

    ImGui::SetWindowFontScale(1.0f);
    // The graph reaches as far right as the last text item, with the 10 pixels of left padding
    // taken off, but is at least 150 wide.
    const float gw = std::max(150.0f, ImGui::GetItemRectMax().x - wp.x - 10.0f);
    const float gh = 26.0f;
    const ImVec2 c = ImGui::GetCursorScreenPos();
    const float bottom = c.y + gh;
    dl->AddRectFilled(c, ImVec2(c.x + gw, bottom), 0x0EFFFFFFu, 2.0f, k_round_all_corners);
    if (g_dps_history.size() >= 2) {
        // Starting at 1 avoids a division by zero when the samples are all 0. The highest sample
        // then touches the top of the graph.
        float top = 1.0f;
        for (float v : g_dps_history)
            top = std::max(top, v);
        // 59 steps span the width, so 60 points fill it from edge to edge. A shorter history
        // starts at the left and ends before the right edge.
        auto px = [&](size_t m) { return c.x + static_cast<float>(m) * gw / 59.0f; };
        auto py = [&](size_t m) { return bottom - g_dps_history[m] * gh / top; };
        // Written as m + 1 < size because each step joins a point to its successor; the last point
        // has none.
        for (size_t m = 0; m + 1 < g_dps_history.size(); ++m) {
            dl->AddQuadFilled(ImVec2(px(m), py(m)), ImVec2(px(m + 1), py(m + 1)), ImVec2(px(m + 1), bottom),
                              ImVec2(px(m), bottom), 0x2D40CCFFu);
            dl->AddLine(ImVec2(px(m), py(m)), ImVec2(px(m + 1), py(m + 1)), 0xDC40CCFFu, 1.5f);
        }
    }
    ImGui::Dummy(ImVec2(gw, gh));
    store_position(g_settings.cd_x, g_settings.cd_y);
    end_overlay(g_current_dps_alpha);
}

// [SECTION] Fight-end summary ------------------------------------------------------------------------

static void take_new_summary(uint64_t now)
{
    // Decides whether the source's summary is new and worth showing, and copies it if so. Right
    // after a start, a summary with stamp 7 is only noted; when stamp 8 follows, the fight must
    // have ended since, and it is shown.
    const SideWindowData& d = g_side_window_data;
    if (d.summary_local != g_summary_last_local) {
        // The companion and the own engine count fights each on their own: a switch of source
        // starts over, and the new source's summary on hand is of a fight from before the switch.
        g_summary_last_local = d.summary_local;
        g_last_summary_stamp = -1;
        g_summary_source_empty = 0;
    }
    // A source seen without a summary before any of its summaries (the own engine right after the
    // load, a companion without fights): whatever summary it shows next ended after that.
    if (d.from_model && !d.summary_present && g_last_summary_stamp < 0)
        g_summary_source_empty = 1;
    if (d.summary_present && d.summary_stamp != g_last_summary_stamp) {
        const bool ended_since = g_last_summary_stamp >= 0 || g_summary_source_empty;
        // Noted even if the settings then reject the summary. Switching the summary on later
        // therefore does not bring up an old fight.
        g_last_summary_stamp = d.summary_stamp;
        g_summary_source_empty = 0;
        if (g_settings.su_on && (ended_since || g_summary_preview_request != 0) &&
            (d.fight_kind == 1 || g_settings.su_trash)) {
            // Restarts the display time too, so a new fight replaces a summary still on screen and
            // gets its full time.
            g_summary_copy = d;
            g_summary_shown_since = now;
        }
    }
    // A preview skips the tests for age, fight kind and the setting. Moving on to 2 at once keeps
    // the copy and the start time from being renewed each frame.
    if (g_summary_preview_request == 1) {
        g_summary_preview_request = 2;
        g_summary_copy = d;
        g_summary_shown_since = now;
    }
}

static void summary_bars()
{
    const SideWindowData& s = g_summary_copy;
    const float fs = ImGui::GetFontSize();
    const float aw = ImGui::GetContentRegionAvail().x;
    const float b = 1.35f * fs;
    // The best value gives the full bar length, and the start at 1 avoids dividing by zero. Rows
    // past rank 3 count here too, although they are not drawn.
    double top = 1.0;
    for (const SummaryPlayerRow& r : s.top_players)
        top = std::max(top, r.per_second);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const SummaryPlayerRow& r : s.top_players) {
        if (r.rank > 3)
            continue;
        const ImVec2 c = ImGui::GetCursorScreenPos();
        const ImVec2 track_end(c.x + aw, c.y + b - 2.0f);
        dl->AddRectFilled(c, track_end, 0x0CFFFFFFu, 2.0f, k_round_all_corners);
        dl->AddRectFilled(c, ImVec2(c.x + static_cast<float>(r.per_second * aw / top), c.y + b - 2.0f),
                          with_alpha(r.colour, 0.75f), 2.0f, k_round_all_corners);
        if (r.is_self)
            dl->AddRect(c, track_end, 0xFF40CCFFu, 2.0f, k_round_all_corners, 1.0f);
        // Without a loaded specialisation picture the label starts at the left edge; with one it
        // moves right by the row height.
        float label_x = c.x + 4.0f;
        if (!r.spec.empty())
            if (LoaderTexture* t = get_image_texture(k_spec_image_table, k_spec_image_count, k_spec_image_prefix, r.spec.c_str());
                t && t->resource) {
                dl->AddImage(texture_of(t), ImVec2(c.x + 4, c.y + 1), ImVec2(c.x + b, c.y + b - 3));
                label_x = c.x + 4.0f + b;
            }
        const float ty = c.y + (b - 2.0f - fs) * 0.5f;
        char right[64];
        std::snprintf(right, sizeof right, "%s (%d %%)", format_grouped_integer(r.per_second).c_str(), r.percent);
        const float rw = ImGui::CalcTextSize(right).x;
        // The name gets what the figures leave: with a row 300 wide, figures 80 wide and no icon
        // it is 300 - 4 - 80 - 8 - 4 = 204 pixels.
        const std::string label =
            ellipsize_to_width(nullptr, std::to_string(r.rank) + ". " + r.name, c.x + aw - 4.0f - rw - 8.0f - label_x);
        dl->AddText(ImVec2(label_x, ty), 0xFFFFFFFFu, label.c_str());
        dl->AddText(ImVec2(c.x + aw - 4.0f - rw, ty), 0xFFFFFFFFu, right);
        // Moves the cursor down by one row. The bar itself is 2 pixels lower than the row, which
        // leaves the gap to the next one.
        ImGui::Dummy(ImVec2(aw, b));
    }
}

// Duration, players, downs, deaths and the targets counted, joined by " · "; an item that would run
// past the fixed width starts the next line, so the line fits at every font and in every language.
// The targets say what the DPS, the ranks and the bars below count: a fight without boss data ranks
// by the damage on all targets, while a meter beside it may count the boss only.
static void summary_info_line(const ImVec4& colour)
{
    const SideWindowData& s = g_summary_copy;
    const std::string items[] = {
        translate("Dauer") + " " + format_mm_ss(s.duration_ms),
        s.players == 1 ? translate("1 Spieler") : format_translated("{} Spieler", std::to_string(s.players), ""),
        translate("Downs") + " " + std::to_string(s.downs),
        translate("Tode") + " " + std::to_string(s.deaths),
        translate(s.boss_damage_used ? "nur Boss" : "alle Ziele"),
    };
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    for (size_t i = 0; i < std::size(items); ++i) {
        if (i > 0) {
            const std::string joined = " \xC2\xB7 " + items[i];
            // The last item's right edge plus the separator and the new text must stay within the
            // content area. SameLine comes after the test because it should not happen at all when
            // the item wraps.
            if (ImGui::GetItemRectMax().x + ImGui::CalcTextSize(joined.c_str()).x <= right) {
                ImGui::SameLine(0.0f, 0.0f);
                ImGui::TextUnformatted(joined.c_str());
                continue;
            }
        }
        // Reached by the first item and by those that wrap, so a line never begins with the dot.
        ImGui::TextUnformatted(items[i].c_str());
    }
    ImGui::PopStyleColor();
}

static void draw_summary(uint64_t now)
{
    // Taken first, so that a new summary can begin to fade in during this same frame.
    take_new_summary(now);
    const SideWindowData& s = g_summary_copy;
    // Shown for su_t seconds, so a setting of 10 means 10000 ms, and longer while hovered. A
    // locked overlay takes no mouse input, so there the time alone decides.
    bool visible = g_summary_shown_since != 0 && g_settings.su_on &&
                   (g_summary_hovered || now - g_summary_shown_since < static_cast<uint64_t>(g_settings.su_t) * 1000u);
    if (g_options_open && g_settings.su_on && g_summary_shown_since != 0 && s.summary_present)
        visible = true;
    g_summary_alpha = fade_step(g_summary_alpha, visible ? 1.0f : 0.0f);
    if (g_summary_alpha <= 0.01f) {
        // The start time is dropped only once the fade-out has finished. A summary just fading in
        // may also be below the limit in its first frame and must not be ended by that.
        if (!visible)
            g_summary_shown_since = 0;
        return;
    }
    const float fs = ImGui::GetFontSize();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Centres the fixed width of 24 font heights and puts the top edge at 16 % of the display
    // height. It is also the reference for noticing a drag below.
    const ImVec2 automatic((display.x - 24.0f * fs) * 0.5f, display.y * 0.16f);
    if (g_settings.su_x < 0) {
        // The automatic place is held every frame, except while the user drags the summary away.
        ImGuiWindow* self = ImGui::FindWindowByName("##qelsummary");
        // Holding the place while the user drags would pull the window back each frame, and the
        // drag could never be noticed.
        if (!self || GImGui->MovingWindow != self)
            ImGui::SetNextWindowPos(automatic, ImGuiCond_Always, ImVec2(0, 0));
    } else {
        ImGui::SetNextWindowPos(ImVec2(g_settings.su_x, g_settings.su_y), placement_condition(), ImVec2(0, 0));
    }
    // The width is fixed and a height of 0 lets ImGui fit it to the contents, which is why the
    // auto-resize flag is not set for this window.
    ImGui::SetNextWindowSize(ImVec2(24.0f * fs, 0.0f), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 10));
    ImGui::Begin("##qelsummary", nullptr, overlay_flags(false));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
    dl->AddRectFilled(wp, ImVec2(wp.x + ws.x, wp.y + ws.y), 0xE1140C0Au, 8.0f, k_round_all_corners);
    dl->AddRect(wp, ImVec2(wp.x + ws.x, wp.y + ws.y), 0x9640CCFFu, 8.0f, k_round_all_corners, 1.5f);
    // Read by the next frame's visibility test, and kept up to date during the fade-out as well.
    g_summary_hovered = ImGui::IsWindowHovered() ? 1 : 0;

    const bool close_button = !g_settings.xlock || g_options_open;
    ImGui::SetWindowFontScale(1.15f);
    std::string title = translate("Kampfende") + " \xC2\xB7 " + translate(s.fight_name.c_str());
    if (s.merged_count >= 2)
        title += " (" + std::to_string(s.merged_count) + ")";
    // The title ends before the close button (or the padding when there is none).
    const float title_room = (close_button ? ImGui::GetWindowWidth() - 1.8f * fs - ImGui::GetStyle().ItemSpacing.x
                                           : ImGui::GetWindowContentRegionMax().x) -
                             ImGui::GetCursorPosX();
    ImGui::TextColored(k_gold, "%s", ellipsize_to_width(nullptr, title, title_room).c_str());
    ImGui::SetWindowFontScale(1.0f);
    if (close_button) {
        ImGui::SameLine(ImGui::GetWindowWidth() - 1.8f * fs);
        if (ImGui::SmallButton("x##sux")) {
            // Clearing the start time ends the display even with the options open. The window
            // still fades out, and the stored stamp keeps the same fight from coming back by
            // itself.
            g_summary_shown_since = 0;
            g_summary_hovered = 0;
        }
    }
    const ImVec4 grey(0.667f, 0.675f, 0.706f, 1.0f);
    summary_info_line(grey);
    ImGui::Separator();
    ImGui::TextColored(grey, "%s", translate(s.boss_damage_used ? "Gruppe (Boss)" : "Gruppe").c_str());
    ImGui::SameLine(8.0f * fs);
    ImGui::SetWindowFontScale(1.25f);
    ImGui::Text("%s DPS", format_grouped_integer(s.dps).c_str());
    ImGui::SetWindowFontScale(1.0f);
    // Points into g_summary_copy, which does not change again until the next call of
    // take_new_summary. It stays null when the player is not among the rows, and the own line is
    // then left out.
    const SummaryPlayerRow* self_row = nullptr;
    for (const SummaryPlayerRow& r : s.top_players)
        if (r.is_self)
            self_row = &r;
    if (self_row) {
        ImGui::TextColored(grey, "%s", translate("Du").c_str());
        ImGui::SameLine(8.0f * fs);
        ImGui::SetWindowFontScale(1.25f);
        ImGui::TextColored(k_gold, "%s DPS", format_grouped_integer(self_row->per_second).c_str());
        ImGui::SetWindowFontScale(1.0f);
        // The rank follows on the same line when it fits there, else below the DPS.
        char rank[96];
        std::snprintf(rank, sizeof rank, "%s %d/%d \xC2\xB7 %d %%", translate("Platz").c_str(), self_row->rank,
                      s.players, self_row->percent);
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(rank).x <= right)
            ImGui::SameLine();
        else
            ImGui::SetCursorPosX(8.0f * fs);
        ImGui::TextColored(grey, "%s", rank);
    }
    ImGui::Dummy(ImVec2(1, 3));
    summary_bars();

    const ImVec2 p = ImGui::GetWindowPos();
    // A chosen place follows the window. An automatic one turns into a chosen one only after a
    // move of more than a pixel, so rounding alone does not fix it; from then on x is no longer
    // negative and changes of display size do not recentre it.
    if (g_settings.su_x >= 0) {
        store_position(g_settings.su_x, g_settings.su_y);
    } else if (std::fabs(p.x - automatic.x) > 1.0f || std::fabs(p.y - automatic.y) > 1.0f) {
        g_settings.su_x = p.x;
        g_settings.su_y = p.y;
        mark_settings_dirty();
    }
    end_overlay(g_summary_alpha);
}

// [SECTION] The pass ---------------------------------------------------------------------------------

void draw_streamer_tools()
{
    // One time for the whole pass, so the overlays measure ages and display times against the same
    // moment.
    const uint64_t now = platform::tick_ms64();
    draw_streamer_bar(now);
    draw_current_dps(now);
    draw_summary(now);
    // Cleared last, because each overlay reads the flag when it places its window; clearing it
    // earlier would leave the later ones where they were.
    g_side_pos_reset_pending = 0;
}
