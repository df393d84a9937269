// [SECTION] SnapshotText and the field writers
// [SECTION] Number rules
// [SECTION] Agents
// [SECTION] Name lookups
//
// What every part of the live view text writer writes with: the text under construction, one
// writer per field type, the six agent columns, and the names of agents, skills and species. The
// lookups read the live engine, so they run inside a build, under the engine lock.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "feed/live_engine.h"

// [SECTION] SnapshotText and the field writers ------------------------------------------------------

struct SnapshotText {
    std::string out;
    uint8_t at_line_start = 1;
};

// Each writes one field: a TAB first unless the field starts the line.
// Text: TAB and LF become a blank and CR is dropped, so a name can never split a record or a line.
void append_string_field(SnapshotText& text, std::string_view value);
void append_text_field(SnapshotText& text, const char* value);
void append_integer_field(SnapshotText& text, int64_t value);  // "%lld"
void append_unsigned_field(SnapshotText& text, uint64_t value); // "%llu"
void append_real_field(SnapshotText& text, double value);       // "%.1f"
// LF; the next field starts a record.
void end_record(SnapshotText& text);

// [SECTION] Number rules ----------------------------------------------------------------------------

// A duration of 1000 ms or less becomes 1000 ms: the writer divides by it.
inline int64_t floored_duration(int64_t ms) { return ms <= 1000 ? 1000 : ms; }
// The nearest integer of value / duration * 1000, halfway cases to even; 0 for a duration of 0.
int64_t per_second_value(int64_t value, int64_t duration_ms);
// The nearest integer of part / whole * 100, halfway cases to even; 0 when whole is 0.
int64_t percent_value(int64_t part, int64_t whole);

// [SECTION] Agents ----------------------------------------------------------------------------------

// The squad member's record, or g_default_agent when the id is not in the agents table.
const AgentInfo& find_agent_info(const LiveEngine& engine, uint64_t agent);
// Column 2 of the profession table; "#9aa3b5" past its end.
const char* profession_colour(uint32_t profession);
// Column 1 of the profession table; "" past its end.
const char* profession_name(uint32_t profession);
// The character name, "?" when empty.
std::string_view display_name(const AgentInfo& info);

// Agent id, name, specialisation, colour, subgroup, self: the columns that many records start with.
void append_agent_columns(SnapshotText& text, const LiveEngine& engine, uint64_t agent);
void append_agent_columns(SnapshotText& text, uint64_t agent, const AgentInfo& info);
// The specialisation text as one field, without an owned copy for the table names.
void append_spec_field(SnapshotText& text, const AgentInfo& info);

// [SECTION] Name lookups ----------------------------------------------------------------------------

std::string format_agent_id(uint64_t agent);
// "?" for 0; the learned name; else the built-in one.
std::string skill_name(const LiveEngine& engine, uint32_t skill_id);
// The learned name when there is a non-empty one, else builtin_skill_name (also for id 0).
std::string learned_or_builtin_skill_name(const LiveEngine& engine, uint32_t skill_id);
// The built-in table's name; "Skill #" and the id when the table lacks it.
std::string builtin_skill_name(uint32_t skill_id);
// The learned species name; else "#" and the id; "?" for 0.
std::string species_name(const LiveEngine& engine, uint32_t species);
// By elite specialisation: 0 the profession name, a table id its name, another id the published
// label (taken under g_custom_name_lock), else the profession name.
std::string get_spec_display_name(const AgentInfo& info);
