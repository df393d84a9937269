// The live data of a meter window: which text the window shows (the companion's answer or the
// add-on's own), when the own text is written again, the parse into the window's model, the side
// model for the side overlays, and the pending design push to the companion.
//
// [SECTION] Shared state
// [SECTION] The companion's answer
// [SECTION] Source choice
// [SECTION] The own text
// [SECTION] The step
//
// Runs first in draw_meter_window for the window swapped in, also for a hidden or faded window.
// Render thread only. g_link_lock is held only while the answer and its flags are copied; the
// version scan and the parse work on the copy.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/live_view_model.h"
#include "liveview/view_request.h"
#include "services/companion_link.h"

// [SECTION] Shared state

// Second model, built from the own engine for the side overlays while the side-feed window shows a
// companion text too old to carry them. Set up on first use, kept until unload.
extern LiveViewModel g_side_view_model;
extern uint8_t g_side_view_model_ready;
extern uint64_t g_last_side_build_ms;

// How often the own text and the side model are written at most with an unchanged view key.
constexpr uint64_t k_local_build_interval_ms = 100;
constexpr uint64_t k_side_build_interval_ms = 250;

// Load and tests: the shared state above back to its start (the side model emptied, not freed).
// The installed answer reader stays.
void reset_meter_live_data();

// [SECTION] The companion's answer

// Reads window `window`'s flags and answer number under g_link_lock and, in the same hold, copies
// its stored answer into `text` when the number differs from `handled_seq` or `copy_always` is set;
// true when it copied. The default is the companion link's (read_companion_answer); tests install
// their own, and read_empty_link_state stands for a link with no answer (offline).
using CompanionAnswerReader = bool (*)(int32_t window, uint32_t handled_seq, bool copy_always, CompanionAnswer& out,
                                       std::string& text);
extern CompanionAnswerReader g_companion_answer_reader;
bool read_empty_link_state(int32_t window, uint32_t handled_seq, bool copy_always, CompanionAnswer& out,
                           std::string& text);

// The protocol version of an answer: the number after the first LF "PV" TAB (an optional sign and
// the digits that follow; 0 without digits; saturated to 32 bits), 1 when there is none. A "PV"
// record on the very first line has no LF before it and is not found.
int32_t read_protocol_version(std::string_view answer);

// [SECTION] Source choice

enum class LiveSource : uint8_t { own, companion };

struct LiveSourceInputs {
    bool ok = false;
    bool online = false;
    bool too_old = false;   // g_companion_too_old after the version of this frame
    int32_t version = 0;    // g_companion_version
    bool ce = false;        // the window's `ce`
    std::string_view tab;   // the window's `tab`
    bool overall_total = false;       // g_fight_selection is -2
    bool owns_player_window = false;
};

// Whether a companion of protocol version `version` serves the window's view.
bool companion_serves_view(int32_t version, std::string_view tab, bool overall_total, bool owns_player_window);
LiveSource choose_live_source(const LiveSourceInputs& in);

// [SECTION] The own text

// The request of the window swapped in, and the key of its parameters (equal keys: same request).
void fill_view_request(ViewRequest& out);
void compose_view_key(std::string& out);
// The design values the own text cannot know, from the settings: level thresholds, effect switch,
// rise, fall and fade times (the settings hold seconds).
void apply_design_settings(LiveViewModel& model);

// [SECTION] The step

// The live-data step of draw_meter_window for the window swapped in: g_live_view afterwards holds
// the model to draw, and the flags and g_side_window_data are up to date.
void refresh_live_data();
