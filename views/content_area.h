// The content area of a meter window: the child region "content" with the selected view, the
// notices about a missing combat add-on or module, the waiting texts, and the status bar below.
//
// [SECTION] State
// [SECTION] Status fields
// [SECTION] Drawing
//
// Drawn once per frame for the window swapped in, after its header, inside the meter window. Every
// view reads only that window's model and the settings. Render thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "uikit/palette.h"

// [SECTION] State

// Width of the content region in font heights after the narrow-table scaling (99 with a font size
// of 0). The narrow-table rules of the views read it; the detail window sets it to 99 for its pages.
extern float g_content_width_em;
// Cache of the heal view's module test (file name to 1 loaded, 0 not), emptied every 10 s.
extern std::map<std::string, int32_t, std::less<>> g_module_presence;
extern uint64_t g_module_presence_cleared_ms;
// How long the game has reported combat while no arcdps event arrived; a gap out of combat is not
// counted.
extern uint64_t g_combat_without_arcdps_ms;
extern uint64_t g_last_in_combat_tick; // 0 when the previous frame did not count

// What the region showed in the last draw_meter_content, for the later steps of the frame and tests.
enum class ContentView : uint8_t {
    none,       // a notice or a waiting text only
    bars,       // draw_value_bars (also the test mode and the heal view)
    boons,
    raid_check,
    defence,
    taken_drilldown,
    skill_drilldown,
    deaths,
    enemy_skills,
    cleanses,
    boss_conditions,
};
struct ContentFrame {
    ContentView view = ContentView::none;
    uint8_t healing_notice = 0; // the heal view's module is missing
    uint8_t arcdps_notice = 0;  // no arcdps found after combat without its events
    uint8_t waiting_text = 0;   // "Bereit ..." or "Warte auf Daten ..."
};
extern ContentFrame g_content_frame;

constexpr uint64_t k_module_presence_valid_ms = 10000;
// Combat time without any arcdps event after which the missing-arcdps notice may show.
constexpr uint64_t k_arcdps_notice_after_ms = 8000;
// Where the notices send the user; the copy button puts the address on the clipboard.
inline constexpr const char k_arcdps_download_url[] = "https://www.deltaconnected.com/arcdps/";
inline constexpr const char k_healing_stats_download_url[] =
    "https://github.com/Krappa322/arcdps_healing_stats/releases";

// Load and tests: every value above back to its start.
void reset_content_area();

// [SECTION] Status fields

// The value of `sb_l`, `sb_c` and `sb_r`.
enum StatusFieldKind : uint32_t {
    k_status_nothing = 0,
    k_status_fight_time = 1,
    k_status_fight_name = 2,
    k_status_group_dps = 3,
    k_status_own_dps = 4,
    k_status_own_rank = 5,
    k_status_current_group_dps = 6,
    k_status_current_own_dps = 7,
    k_status_players = 8,
    k_status_clock = 9,
};
inline constexpr int k_status_field_kind_count = 10;
// The option labels of the kinds (German source texts), by kind.
extern const char* const k_status_field_labels[k_status_field_kind_count];

// The field's text for the window swapped in; "-" when its data is missing, empty for kind 0 and any
// unknown kind.
std::string format_status_field(uint32_t kind);
// floor(font size + 6) when `sb` is on and the view is not "compact", else 0.
float status_bar_height();

// [SECTION] Drawing

// The content below the header: the view of `tab` in the child region "content" and the status
// bar. With `click_through` the region takes no mouse or keyboard input.
void draw_meter_content(const MeterPalette& palette, uint8_t click_through);
