// The big options window: its frame with title bar and scale slider, the section list, the body
// with the selected section or the search results, the footer (test rows, news, search, "Für alle
// Fenster", the window chooser), the close handling and the copy of changes to all windows.
//
// [SECTION] Sections and the search index
// [SECTION] Window state
// [SECTION] Copy to all windows
// [SECTION] Search
// [SECTION] Steps
//
// Render thread only. `draw_options_window` is the frame driver's step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// [SECTION] Sections and the search index

inline constexpr int k_options_section_count = 15;
extern const char* const k_options_section_names[k_options_section_count];

struct OptionSearchEntry {
    int32_t section;
    const char* label; // German
};
inline constexpr int k_option_search_index_count = 93;
extern const OptionSearchEntry k_option_search_index[k_option_search_index_count];

inline constexpr int k_whats_new_line_count = 8;
extern const char* const k_whats_new_lines[k_whats_new_line_count];

// [SECTION] Window state

extern int32_t g_options_section;
extern char g_options_search[64];
extern float g_options_scale_pending;
extern uint8_t g_options_for_all;
extern uint8_t g_options_was_open;
extern uint8_t g_for_all_pending;

// Load: closed, section 0, no search, no pending scale or copy.
void reset_options_window_state();

// [SECTION] Copy to all windows

// The per-window settings that "Für alle Fenster" carries over, in this order.
struct ForAllSnapshot {
    int32_t top, who, hl, bcol, orient, sort, frame;
    uint32_t bhide;
    uint8_t grp, mini, clickthru;
    float opacity;
    int32_t au;
    uint32_t bamps;
    int32_t bgo;
    char bcw[80];
    char bord[40];
    int32_t bbg, bfg, bbar;
};
extern ForAllSnapshot g_for_all_before;
extern ForAllSnapshot g_for_all_after;

struct WindowSettings;
ForAllSnapshot capture_for_all(const WindowSettings& s);
bool for_all_differs(const ForAllSnapshot& a, const ForAllSnapshot& b);
// Sets in `target` every field whose after-value differs from its before-value; nothing else.
void apply_for_all_changes(const ForAllSnapshot& before, const ForAllSnapshot& after, WindowSettings& target);

// [SECTION] Search

// ASCII letters lower-cased byte by byte; bytes of UTF-8 sequences stay as they are.
std::string lower_ascii(const std::string& text);
// Index rows whose translated label, or else German label, lower-cased contains the lower-cased
// query; in index order.
std::vector<int> find_option_rows(const char* query);

// [SECTION] Steps

// The close handling: the label font and the preview fonts given back, the search emptied.
void handle_options_close();
// The pending copy of the edited window's changes to window 1 and every used window.
void apply_copy_to_all();

// The options step (options/options_frame.cpp): draws the options window while it is open, else
// handles a close once; then applies a pending copy to all windows. Runs also in frames that hide
// every window, so a close is never missed.
void draw_options_window();
