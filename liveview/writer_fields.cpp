// [SECTION] SnapshotText and the field writers
// [SECTION] Number rules
// [SECTION] Agents
// [SECTION] Name lookups
#include "liveview/writer_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "data/name_tables.h"
#include "liveview/live_view_format.h"

// [SECTION] SnapshotText and the field writers ------------------------------------------------------

namespace {

// Puts the TAB before a field rather than after it, so a line has no trailing TAB. The flag is
// cleared even when the value turns out empty, which keeps an empty first field as a column of its
// own.
inline void begin_field(SnapshotText& text)
{
    if (!text.at_line_start)
        text.out.push_back('\t');
    text.at_line_start = 0;
}

} // namespace

void append_string_field(SnapshotText& text, std::string_view value)
{
    begin_field(text);
    // Most names carry none of the three bytes: copy runs between them at once.
    size_t start = 0;
    // Copies the clean run before each special byte, then skips that byte. For "a", TAB, "b", CR,
    // LF, "c" the runs are "a", "b", an empty one and the tail "c", and the output is "a b c".
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\t' && c != '\n' && c != '\r')
            continue;
        text.out.append(value.data() + start, i - start);
        if (c != '\r')
            text.out.push_back(' ');
        start = i + 1;
    }
    text.out.append(value.data() + start, value.size() - start);
}

void append_text_field(SnapshotText& text, const char* value)
{
    // A null pointer still writes an empty field, so the columns after it keep their places.
    append_string_field(text, value ? std::string_view(value) : std::string_view());
}

void append_integer_field(SnapshotText& text, int64_t value)
{
    begin_field(text);
    append_integer_text(text.out, value);
}

void append_unsigned_field(SnapshotText& text, uint64_t value)
{
    begin_field(text);
    append_unsigned_text(text.out, value);
}

void append_real_field(SnapshotText& text, double value)
{
    begin_field(text);
    append_one_decimal_text(text.out, value);
}

void end_record(SnapshotText& text)
{
    text.out.push_back('\n');
    // Without this reset the next record would begin with a TAB and all its columns would shift by
    // one.
    text.at_line_start = 1;
}

// [SECTION] Number rules ----------------------------------------------------------------------------

int64_t per_second_value(int64_t value, int64_t duration_ms)
{
    if (duration_ms == 0)
        return 0;
    // Works in double, so the multiplication cannot overflow an integer, and the result is brought
    // into the int64 range before it is returned. 90000 over 60000 ms gives 1500.
    return saturate_to_int64(round_half_even(double(value) / double(duration_ms) * 1000.0));
}

int64_t percent_value(int64_t part, int64_t whole)
{
    if (whole == 0)
        return 0;
    // Halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives
    // 38.
    return saturate_to_int64(round_half_even(double(part) / double(whole) * 100.0));
}

// [SECTION] Agents ----------------------------------------------------------------------------------

const AgentInfo& find_agent_info(const LiveEngine& engine, uint64_t agent)
{
    // The result refers into the engine's table or to the shared default, so use it while the
    // engine lock is held and do not keep it beyond the build.
    auto it = engine.agents.find(agent);
    return it != engine.agents.end() ? it->second : g_default_agent;
}

const char* profession_colour(uint32_t profession)
{
    return profession < k_profession_count ? k_profession_table[profession].colour : k_unknown_profession_colour;
}

const char* profession_name(uint32_t profession)
{
    return profession < k_profession_count ? k_profession_table[profession].name : "";
}

std::string_view display_name(const AgentInfo& info)
{
    // The view points into info.name and must not outlive the record.
    return info.name.empty() ? std::string_view("?") : std::string_view(info.name);
}

namespace {

const EliteSpecRow* find_elite_spec(uint64_t id)
{
    const EliteSpecRow* end = k_elite_spec_table + k_elite_spec_count;
    // The binary search needs the table in ascending id order; a row out of place could be missed.
    // For an absent id it stops at the next larger row or at the end, hence both checks below.
    const EliteSpecRow* row =
        std::lower_bound(k_elite_spec_table, end, id, [](const EliteSpecRow& r, uint64_t v) { return r.id < v; });
    return row != end && row->id == id ? row : nullptr;
}

// The published label of a specialisation id the table does not know; false when there is none.
bool find_custom_label(uint32_t id, std::string* label)
{
    // The label is copied out while the lock is held, so callers keep no reference into the shared
    // map.
    std::lock_guard<std::mutex> lock(g_custom_name_lock);
    auto it = g_custom_name_map.find(id);
    if (it == g_custom_name_map.end() || it->second.empty())
        return false;
    *label = it->second;
    return true;
}

} // namespace

// Tries the same sources in the same order as get_spec_display_name; change both together, or one
// agent could show two different specialisations. The custom label lock is taken just for ids the
// table lacks.
void append_spec_field(SnapshotText& text, const AgentInfo& info)
{
    if (info.elite == 0) {
        append_text_field(text, profession_name(info.profession));
    } else if (const EliteSpecRow* row = find_elite_spec(info.elite)) {
        append_text_field(text, row->name);
    } else {
        std::string label;
        if (find_custom_label(info.elite, &label))
            append_string_field(text, label);
        else
            append_text_field(text, profession_name(info.profession));
    }
}

void append_agent_columns(SnapshotText& text, uint64_t agent, const AgentInfo& info)
{
    append_unsigned_field(text, agent);
    append_string_field(text, display_name(info));
    append_spec_field(text, info);
    append_text_field(text, profession_colour(info.profession));
    append_integer_field(text, info.subgroup);
    append_integer_field(text, info.self ? 1 : 0);
}

void append_agent_columns(SnapshotText& text, const LiveEngine& engine, uint64_t agent)
{
    // Callers that need the agent's record for further fields look it up themselves and use the
    // other overload, which saves a second search.
    append_agent_columns(text, agent, find_agent_info(engine, agent));
}

// [SECTION] Name lookups ----------------------------------------------------------------------------

std::string format_agent_id(uint64_t agent)
{
    std::string s;
    append_unsigned_text(s, agent);
    return s;
}

std::string builtin_skill_name(uint32_t skill_id)
{
    const SkillNameRow* end = k_skill_name_table + k_skill_name_count;
    // Relies on ascending ids, like the specialisation table. An id the table lacks, say 740,
    // becomes "Skill #740".
    const SkillNameRow* row = std::lower_bound(k_skill_name_table, end, skill_id,
                                               [](const SkillNameRow& r, uint32_t v) { return r.id < v; });
    if (row != end && row->id == skill_id)
        return row->name;
    std::string s = "Skill #";
    append_unsigned_text(s, skill_id);
    return s;
}

std::string learned_or_builtin_skill_name(const LiveEngine& engine, uint32_t skill_id)
{
    auto it = engine.skill_names.find(skill_id);
    if (it != engine.skill_names.end() && !it->second.empty())
        return it->second;
    return builtin_skill_name(skill_id);
}

std::string skill_name(const LiveEngine& engine, uint32_t skill_id)
{
    // Zero stands for no skill here and is caught before the lookup, which would otherwise return
    // a learned name or "Skill #0".
    if (skill_id == 0)
        return "?";
    return learned_or_builtin_skill_name(engine, skill_id);
}

std::string species_name(const LiveEngine& engine, uint32_t species)
{
    // The learned names are asked before the test for zero, so a non-empty learned name for
    // species 0 wins over "?".
    auto it = engine.species_names.find(species);
    if (it != engine.species_names.end() && !it->second.empty())
        return it->second;
    if (species == 0)
        return "?";
    std::string s = "#";
    append_unsigned_text(s, species);
    return s;
}

// Returns an owned string for callers that keep the name instead of writing it as a field.
std::string get_spec_display_name(const AgentInfo& info)
{
    if (info.elite == 0)
        return profession_name(info.profession);
    if (const EliteSpecRow* row = find_elite_spec(info.elite))
        return row->name;
    std::string label;
    if (find_custom_label(info.elite, &label))
        return label;
    return profession_name(info.profession);
}
