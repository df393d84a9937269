// [SECTION] Buff views
//
// The rows of the boon view ("boons"), the cleanse view ("cleanse") and the boss-condition view
// ("debuff"), written for the fight the build chose from the tables that the buff trackers fill.
// Under the engine lock, inside a build.
#pragma once
#include <string>

#include "feed/live_engine.h"
#include "liveview/writer_fields.h"

// [SECTION] Buff views ------------------------------------------------------------------------------

// BD, the 12 BL columns, and per subgroup BG with its BR rows, in the boon mode `bmode`.
void write_boon_view(SnapshotText& text, const LiveEngine& engine, const FightRecord& fight, const std::string& bmode);
// CL per squad member with counts; up to 40 CB rows after the CL of the selected player.
void write_cleanse_view(SnapshotText& text, const LiveEngine& engine, const FightRecord& fight,
                        const std::string& player);
// DH, one DB per condition that stood on the boss, and DU per contributing squad member.
void write_debuff_view(SnapshotText& text, const LiveEngine& engine, const FightRecord& fight);
