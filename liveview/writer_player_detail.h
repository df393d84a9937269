// [SECTION] Player drill-down
//
// One squad member in the chosen fight: the header D, the key figures DK, the per-second series DC,
// the skill rows DS, the target rows DT and, for a fight with phases, DP; or, for the comparison
// player, CD and CS only. Inside a build, under the engine lock.
#pragma once
#include <cstdint>
#include <string>

#include "liveview/row_orders.h"
#include "liveview/writer_fields.h"
#include "liveview/writer_fight_choice.h"

// [SECTION] Player drill-down -----------------------------------------------------------------------

// D, DK, DC, DS, DT (comparison false) or CD, CS (comparison true) for p, a row of c's player table.
void write_player_detail(SnapshotText& text, const LiveEngine& engine, const ChosenFight& c, const PlayerDamage& p,
                         bool comparison);
// DP per phase of the chosen fight for p.
void write_player_phase_rows(SnapshotText& text, const ChosenFight& c, const PlayerDamage& p);
// One DS or CS record.
void write_skill_detail_row(SnapshotText& text, const LiveEngine& engine, const char* code, const PlayerSkillTally& t);

// "%.*f" with "." between groups of three integer digits and "," before the decimals, whatever the
// locale: 1234.5 with 1 decimal is "1.234,5".
std::string format_number_de(double value, int decimals);
// The value as "%.1f" would write it, read back.
double fixed1(double value);
