// The three side overlays: the streamer skill bar, the current-DPS box and the fight-end summary,
// with the window rules they share (fade, placement, flags with `xlock`, position store).
//
// [SECTION] State
// [SECTION] Skill icons
// [SECTION] Drawing
//
// Drawn once per frame by the frame driver with no window swapped in; render thread only. The DPS
// box and the summary read only g_side_window_data; the bar reads its own copy of the cast history.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_hash.h"
#include "uikit/side_window_data.h"

struct LoaderTexture;

// [SECTION] State

extern float g_streamer_alpha;
extern uint64_t g_streamer_hover_since;
extern uint8_t g_side_pos_reset_pending; // "Positionen zurücksetzen": cleared at the end of the pass

extern float g_current_dps_alpha;
extern std::vector<float> g_dps_history; // at most k_dps_history_max samples, newest last
extern uint64_t g_last_dps_sample_ms;
inline constexpr size_t k_dps_history_max = 60;     // 30 s at one sample per 500 ms
inline constexpr uint64_t k_dps_sample_ms = 500;

extern SideWindowData g_summary_copy;
extern uint64_t g_summary_shown_since; // 0: no summary on display
extern uint8_t g_summary_hovered;
extern float g_summary_alpha;
extern int64_t g_last_summary_stamp; // -1 until the source's first summary was seen
extern uint8_t g_summary_last_local; // the source of the remembered stamp (own engine or companion)
// The source was seen without a summary: none of its fights had ended, so its first summary is of
// a fight that ended since and is shown.
extern uint8_t g_summary_source_empty;
extern int32_t g_summary_preview_request; // 0 none, 1 show now, 2 taken

// Load and tests: every overlay back to its start (faded out, no summary, empty history).
void reset_side_overlays();

// One cast of the local player as the bar draws it (its copy of the cast history).
struct StreamerCast {
    uint32_t skill_id = 0;
    std::string name;
    uint64_t time_ms = 0;
    uint32_t state = 0; // 0 casting, 1 finished, 2 cancelled, 3 hit of a cast not seen
};
// The bar's copy of the local player's casts, oldest first, and the tick of the newest cast. The
// combat feed's cast history fills it; tests install their own source.
using StreamerCastSource = void (*)(std::vector<StreamerCast>& out, uint64_t& last_cast_ms);
extern StreamerCastSource g_streamer_cast_source;
void copy_skill_cast_history(std::vector<StreamerCast>& out, uint64_t& last_cast_ms);

// [SECTION] Skill icons

struct SkillIconIdRow {
    uint32_t skill_id;
    uint16_t icon_row;
    uint16_t zero;
};
struct SkillIconNameRow {
    uint64_t hash;
    uint16_t icon_row;
    uint8_t zero[6];
};
struct RenderIconRow {
    uint8_t signature[20];
    uint32_t file_id;
};
extern const SkillIconIdRow k_skill_icon_by_id[];
extern const size_t k_skill_icon_by_id_count;
extern const SkillIconNameRow k_skill_icon_by_name[];
extern const size_t k_skill_icon_by_name_count;
extern const RenderIconRow k_render_icon_table[];
extern const size_t k_render_icon_count;

// Trims bytes up to 0x20 at both ends and lowers A-Z and the Latin-1 capitals (C3 80..9E but 97).
std::string fold_skill_name(std::string_view name);
// The icon row of a skill by id, else by folded name; -1 when neither table has it.
int32_t find_builtin_icon_row(uint32_t skill_id, std::string_view name);
// "QEL_IC_<file id>" and "/file/<40 hex digits>/<file id>.png" of a render table row.
std::string builtin_icon_texture_id(const RenderIconRow& row);
std::string builtin_icon_render_path(const RenderIconRow& row);
// Reads "skillicons.txt" into the skill-icon index (the bar does it once per load).
void read_skill_icon_index();
// The texture of a cast's box through the lookup chain, null for the fallback tile.
LoaderTexture* find_skill_icon_texture(const StreamerCast& cast);

// [SECTION] Drawing

// Draws the three overlays and clears g_side_pos_reset_pending.
void draw_streamer_tools();
