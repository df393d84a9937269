// Live view text parser: one text to a whole new LiveViewModel, and the companion's language.
//
// [SECTION] Limits
// [SECTION] Parse
//
// The text comes from the add-on's own writer or from whatever answers on the companion's port, so
// nothing in it is trusted: a reader never rejects a text, reads missing fields as 0, false, empty or
// the fallback colour, and skips lines of codes it does not know. Render thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/live_view_model.h"

// [SECTION] Limits
// A text can be up to about 4 MiB. Without limits a few bytes per line could ask for far more memory
// than the text has ("DU" lines take one value per "DB" line before them, so 2 MiB of each would ask
// for terabytes). The limits lie far above anything a producer writes (at most a few hundred rows
// per list, 13 conditions, 12 boons); what lies beyond them is skipped.

constexpr size_t k_live_view_max_rows = 4096;       // rows per list
constexpr size_t k_live_view_max_columns = 256;     // "BL" and "DB" columns; values per "BG" and "BR" row
constexpr size_t k_live_view_max_series = 1u << 18; // "DC" values: 72 hours of seconds
constexpr size_t k_live_view_max_labels = 4096;     // distinct "L" keys
// Lists that the add-on's own writer bounds are read no longer than it writes them, whoever sent
// the text: the first rows are kept. A view laid out for 300 events must not draw 10,000.
constexpr size_t k_live_view_max_skill_rows = 40;  // "DS", "CS", "TS", "CB"
constexpr size_t k_live_view_max_enemy_skills = 60; // "KS"
constexpr size_t k_live_view_max_targets = 20;      // "DT"
constexpr size_t k_live_view_max_events = 300;      // "XL"
constexpr size_t k_live_view_max_recap_hits = 30;   // "XH"
// Text fields (names, titles, labels) are cut to this many bytes, at a character boundary: more than
// any view can show on one line (the event stream's names end at 255 bytes, the longest text of the
// interface has 412), so a 100 KB name costs no frame its measuring and no arrival its copies.
constexpr size_t k_live_view_max_text = 1024;
// Fields kept per line: enough for a "DU" with every column and its account.
constexpr size_t k_live_view_max_fields = k_live_view_max_columns + 16;

// [SECTION] Parse

// -1 until a companion text declared its language with "LG"; then 1 when the last such text (not
// written locally) said "en", else 0. Written only by the parser, read by is_non_german_ui.
extern int32_t g_companion_english;

// Builds a new model from the text aside and then moves it over `target` as a whole; the target's
// previous contents are released. The same text always gives the same model (with the same language
// state). When memory runs out the target is left as it was. Never throws.
void parse_live_view_text(std::string_view text, LiveViewModel& target);

// The numbers of a German display text in the English style: "1.234,5" becomes "1,234.5", and the
// unit words "Mio", "Mrd" and "Bio" after a number become "M", "B" and "T". Other text is kept.
void restyle_german_numbers(std::string& text);
