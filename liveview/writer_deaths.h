// [SECTION] Deaths and enemy skills
//
// The rows of the views "deaths" (every down and death of the chosen fight, and the recap of the
// selected one) and "tskill" (the damage the squad took by enemy skill, and the players the selected
// skill hit). Inside a build, under the engine lock.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "liveview/row_orders.h"
#include "liveview/view_request.h"
#include "liveview/writer_fields.h"
#include "liveview/writer_fight_choice.h"

// [SECTION] Deaths and enemy skills -----------------------------------------------------------------

// XL per record of the fight; XR, XH and XP for the one `death` selects.
void write_death_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request, const ChosenFight& c);
// KS for the first 60 skills; KP for the skill `tsk` selects.
void write_enemy_skill_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request,
                            const ChosenFight& c);

// The row of the key (skill id, condition flag), appended zeroed when new.
TakenBySkillTally& get_or_add_skill_row(std::vector<TakenBySkillTally>& tallies,
                                        std::unordered_map<uint64_t, uint32_t>& index, uint32_t skill_id,
                                        uint8_t condition);

// A selected enemy skill: digits that fit a skill id, optionally ":0" (direct hits) or ":1"
// (condition damage). Anything else (" 1234", "1234:", "1234:2", ":1") selects nothing.
bool parse_enemy_skill_key(std::string_view text, uint32_t* skill_id, uint8_t* condition);
