// [SECTION] ViewRequest
// [SECTION] Selector texts
// [SECTION] Query form
//
// The parameters of one live view, handed to build_live_view_text. Texts are owned; an empty text
// leaves its field unset. The query form is the companion's GET path, so that a recorded request can
// be replayed against the add-on's own writer (qel-liveview).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// [SECTION] ViewRequest -----------------------------------------------------------------------------

struct ViewRequest {
    std::string tab = "dmg";      // view key; an unknown key gets the damage rows
    std::string metric = "dps";   // "dps" or "total"
    std::string scope = "boss";   // "boss", "all" or "phase"
    std::string bmode = "recv";   // boon mode "recv", "gen" or "gensq"
    std::string wmode = "nm";     // window mode; part of the view key, the writer does not read it
    std::string fight;            // "" entry 0, "g" the overall total, else an index into the fight list
    std::string player;           // agent id in decimal
    std::string design = "classic";
    std::string phase;            // phase index in decimal; "" the last phase
    std::string cmp;              // comparison player of the player window
    uint8_t pwin = 0;             // the window owns the player window
    int32_t seg_gap = -1;         // minutes; negative leaves the engine's gap as it is
    int32_t trash = -1;           // 1 merge trash fights, 0 not; negative leaves the engine's flag
    std::string death;            // index of the selected down or death
    std::string tsk;              // selected enemy skill: id, ":", "1" condition or "0" direct
    uint8_t cu = 0;               // write CU
    uint8_t su = 0;               // write SU and SP
    int64_t map = 0;              // current map id; 0 or less: none
    uint8_t mapnew = 0;           // a new overall total when the map changes
    uint8_t ce = 0;               // durations from combat entry
    uint8_t nb = 0;               // damage without what barrier absorbed
};

// [SECTION] Selector texts --------------------------------------------------------------------------

// Digits only, at least one, and no more than fit: "12" yes; "", "+1", "1x", " 1" no.
bool parse_whole_unsigned(std::string_view text, uint64_t* value);
// An optional sign and digits, nothing else; saturates at the int64 bounds.
bool parse_whole_signed(std::string_view text, int64_t* value);
// Blanks, an optional sign, then as many digits as follow (strtol-like, saturating); 0 without digits.
int64_t parse_leading_integer(std::string_view text);

// [SECTION] Query form ------------------------------------------------------------------------------

// Applies "key=value" pairs joined by '&' to the request; a leading path up to '?' is skipped and
// unknown keys are ignored. Keys: tab, metric, scope, bmode, mode, fight, player, phase, gap, trash,
// pwin, cmp, death, tsk, cu, su, map, mapnew, ce, nb, and design (not part of the companion's path).
// Values are taken as they stand: the companion's path carries them without percent-encoding.
void apply_view_request_query(std::string_view query, ViewRequest& request);
