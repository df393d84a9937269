// The controls that steer what a meter window shows: the window menu, the fight and scope popup and
// the view picker, the view, fight and phase combos, the reset of the live data, and the labels the
// fight lists share.
//
// [SECTION] Tables
// [SECTION] Labels
// [SECTION] Small rows
// [SECTION] Selections and reset
// [SECTION] Combos
// [SECTION] Popups
//
// Every control works on the window swapped in: its settings in g_settings, its selections and its
// model g_live_view. A change that alters the requested view rebuilds the request path at once
// (update_view_request_path); a change of a saved setting marks the settings dirty. Render thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

struct FightEntry;

// [SECTION] Tables

struct ViewChoice {
    const char* key;
    const char* label; // German source text
};
inline constexpr int32_t k_view_choice_count = 11;
extern const ViewChoice k_view_choices[k_view_choice_count];

// One entry of the view picker; metric and boon mode are null where the entry leaves them alone.
struct ViewPickerEntry {
    int32_t icon;
    const char* label;
    const char* view;
    const char* metric;
    const char* boon_mode;
};
struct ViewPickerGroup {
    int32_t icon;
    const char* label;
    int32_t count;
    ViewPickerEntry entries[5];
};
inline constexpr int32_t k_view_picker_group_count = 4;
extern const ViewPickerGroup k_view_picker_groups[k_view_picker_group_count];

struct ScopeChoice {
    const char* key;
    const char* label; // German source texts
    const char* hint;
};
inline constexpr int32_t k_scope_choice_count = 3;
extern const ScopeChoice k_scope_choices[k_scope_choice_count];

// Popup ids, opened by the header strip and the right-click rule.
inline constexpr const char* k_popup_window_menu = "##dmenu";
inline constexpr const char* k_popup_fight_scope = "##dseg";
inline constexpr const char* k_popup_view_picker = "##dview";

// Colours of the fight lists by entry kind and of the overall total (0xAABBGGRR).
inline constexpr ImU32 k_overall_total_colour = 0xff6ed6ffu;
ImU32 fight_kind_colour(int32_t kind);

// [SECTION] Labels

// "Gesamt", or for a trash aggregate entry at the selection its name, else the fight's name.
std::string format_selected_fight_label();
// "* " for the current fight, the fight name, two blanks and its duration.
std::string format_fight_entry_label(const FightEntry& entry);
// "Gesamt", and with a fight summary two blanks, its duration, " · " and the number of fights.
std::string format_overall_total_label();

// [SECTION] Small rows

void draw_menu_heading(const char* german);
// A selectable row with a grey hint below it; true when clicked. `label` may carry an id suffix.
bool draw_hinted_selectable(const char* label, const char* german_hint, bool selected, ImGuiSelectableFlags flags);

// [SECTION] Selections and reset

// Whether the fight lists offer the overall total for the model of the window swapped in.
bool overall_total_offered();
// The fight choice of the fight popup: selection, cleared player, death, skill and phase, request.
void choose_fight(int32_t selection);
// Clears the selected player, death and skill (a new view or scope).
void clear_view_selection();
// After `tab` changed: the window's size when it enters or leaves the compact view.
void apply_compact_resize(bool was_compact);
// "Leeren": the companion's statistics (only when the companion wrote the model), the own engine's,
// and the window's selections and bar animation.
void reset_live_data();
// Cycles `metric` as the title click does: dps -> total -> pct ("dmg" only) -> dps.
void cycle_metric_by_title();

// [SECTION] Combos

// The width a combo needs to show `preview` uncut: the text after the left frame padding, then the
// arrow button.
float combo_width_for_text(std::string_view preview);
// The view combo is `width` wide, or as wide as its longest label needs (within the room there is).
void draw_view_combo(const char* id, float width);
void draw_fight_combo(const char* id, float width);
void draw_phase_combo(const char* id, float width);

// [SECTION] Popups

// Draws whichever of the three popups is open, with their shared style.
void draw_meter_popups();
