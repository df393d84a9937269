// [SECTION] Deaths
// [SECTION] Enemy skills
#include "liveview/writer_deaths.h"

#include <algorithm>

// [SECTION] Deaths ----------------------------------------------------------------------------------

namespace {

// The source of a down or death: only a killing skill has one.
std::string death_source(const LiveEngine& engine, const DeathRecord& d)
{
    return d.skill_id != 0 ? species_name(engine, uint32_t(d.source_species)) : std::string("?");
}

// Writes one XR line with the totals, then an XH line per recorded hit and an XP line per health
// sample, in the order the record holds them. The index is the one the XL row of the same death
// carries, so a reader can join the two.
void write_recap(SnapshotText& text, const LiveEngine& engine, const DeathRecord& d, size_t index)
{
    const AgentInfo& info = find_agent_info(engine, d.agent);
    // Adds up the hits kept in this record, so the total in XR equals the damage column of the XH
    // lines below it: hits of 1200, 800 and 500 give 2500.
    int64_t damage = 0;
    for (const HitSample& h : d.hits)
        damage += h.damage;
    append_text_field(text, "XR");
    append_integer_field(text, int64_t(index));
    append_integer_field(text, d.fight_number);
    append_integer_field(text, d.time_from_start);
    append_integer_field(text, d.dead);
    append_unsigned_field(text, d.agent);
    append_string_field(text, display_name(info));
    append_spec_field(text, info);
    append_text_field(text, profession_colour(info.profession));
    append_string_field(text, skill_name(engine, uint32_t(d.skill_id)));
    append_string_field(text, death_source(engine, d));
    append_integer_field(text, damage);
    end_record(text);
    for (const HitSample& h : d.hits) {
        append_text_field(text, "XH");
        append_integer_field(text, h.time);
        append_integer_field(text, h.condition ? 1 : 0);
        append_string_field(text, skill_name(engine, uint32_t(h.skill_id)));
        append_integer_field(text, h.damage);
        append_string_field(text, species_name(engine, uint32_t(h.source_species)));
        end_record(text);
    }
    for (const HealthSample& s : d.health) {
        append_text_field(text, "XP");
        append_integer_field(text, s.time);
        append_integer_field(text, s.health);
        end_record(text);
    }
}

} // namespace

void write_death_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request, const ChosenFight& c)
{
    const std::vector<DeathRecord>& deaths = c.fight->deaths;
    for (size_t i = 0; i < deaths.size(); ++i) {
        const DeathRecord& d = deaths[i];
        append_text_field(text, "XL");
        append_integer_field(text, int64_t(i));
        append_integer_field(text, d.fight_number);
        append_integer_field(text, d.time_from_start);
        append_integer_field(text, d.dead);
        append_agent_columns(text, engine, d.agent);
        append_string_field(text, skill_name(engine, uint32_t(d.skill_id)));
        append_string_field(text, death_source(engine, d));
        append_integer_field(text, d.condition ? 1 : 0);
        end_record(text);
    }
    uint64_t selected = 0;
    // The bound is tested on the full 64-bit value before it is narrowed to size_t. With three
    // deaths, "2" recaps the last one, while "3" or text that does not parse leaves the XL rows
    // without a recap.
    if (parse_whole_unsigned(request.death, &selected) && selected < deaths.size())
        write_recap(text, engine, deaths[size_t(selected)], size_t(selected));
}

// [SECTION] Enemy skills ----------------------------------------------------------------------------

TakenBySkillTally& get_or_add_skill_row(std::vector<TakenBySkillTally>& tallies,
                                        std::unordered_map<uint64_t, uint32_t>& index, uint32_t skill_id,
                                        uint8_t condition)
{
    // The flag takes the lowest bit, so direct and condition damage of one skill get separate
    // rows: skill 740 gives 1480 for direct hits and 1481 for condition damage. Widening to 64
    // bits first keeps the doubling from overflowing.
    const uint64_t key = uint64_t(skill_id) * 2 + (condition ? 1 : 0);
    // The position offered is the current size, which is where emplace_back puts a new row; for a
    // known key try_emplace leaves the stored position alone. Map and vector must grow together,
    // or the positions point at wrong rows.
    auto [it, added] = index.try_emplace(key, uint32_t(tallies.size()));
    if (added) {
        TakenBySkillTally& t = tallies.emplace_back();
        t.skill_id = skill_id;
        t.condition = condition ? 1 : 0;
    }
    // The reference holds until a later call appends a row, since the vector may then move its
    // storage.
    return tallies[it->second];
}

bool parse_enemy_skill_key(std::string_view text, uint32_t* skill_id, uint8_t* condition)
{
    // Without a colon, find gives npos and substr takes the whole text, so "740" selects direct
    // hits just as "740:0" does.
    const size_t colon = text.find(':');
    uint64_t id = 0;
    // The range is checked before the id is narrowed to 32 bits. The outputs are written after
    // both parts have passed, so a failed parse leaves the caller's values as they were.
    if (!parse_whole_unsigned(text.substr(0, colon), &id) || id > UINT32_MAX)
        return false;
    uint8_t flag = 0;
    if (colon != std::string_view::npos) {
        const std::string_view rest = text.substr(colon + 1);
        if (rest != "0" && rest != "1")
            return false;
        flag = rest == "1" ? 1 : 0;
    }
    *skill_id = uint32_t(id);
    *condition = flag;
    return true;
}

void write_enemy_skill_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request,
                            const ChosenFight& c)
{
    const FightRecord& f = *c.fight;
    std::vector<TakenBySkillTally> rows;
    std::unordered_map<uint64_t, uint32_t> index;
    for (const DamageTakenBySkill& table : f.damage_taken_by_skill.rows) {
        for (const TakenSkillEntry& e : table.entries) {
            // Takes the key apart the way get_or_add_skill_row builds it: 1481 becomes skill 740
            // with the condition flag 1.
            TakenBySkillTally& r = get_or_add_skill_row(rows, index, uint32_t(e.key / 2), uint8_t(e.key & 1));
            r.damage += e.damage;
            r.hits += e.hits;
            // Counts table entries, not hits: a skill that struck one agent five times adds 5 to
            // hits and 1 here.
            r.players_hit += 1;
            r.max_hit = std::max(r.max_hit, e.max_hit);
        }
    }
    for (const DeathRecord& d : f.deaths) {
        // A record without a skill has no row to be credited to. A skill that caused a down but
        // has no damage entry still gets a row here, with zero damage.
        if (d.skill_id == 0)
            continue;
        TakenBySkillTally& r = get_or_add_skill_row(rows, index, uint32_t(d.skill_id), d.condition);
        (d.dead ? r.deaths_caused : r.downs_caused) += 1;
    }
    // Summed before the rows are cut to the shown number, so the percentages refer to all damage
    // taken and the shown ones can add up to less than 100. A row of 300 in a sum of 1200 shows
    // 25.0.
    int64_t sum = 0;
    for (const TakenBySkillTally& r : rows)
        sum += r.damage;
    // Sorting moves the rows, so the positions kept in `index` are no longer valid from here on.
    stable_sort_taken_skill_rows(rows);
    const size_t shown = std::min(rows.size(), k_taken_skill_rows);
    for (size_t i = 0; i < shown; ++i) {
        const TakenBySkillTally& r = rows[i];
        append_text_field(text, "KS");
        append_integer_field(text, int64_t(r.skill_id));
        append_integer_field(text, r.condition);
        append_string_field(text, skill_name(engine, r.skill_id));
        append_integer_field(text, r.damage);
        append_real_field(text, sum == 0 ? 0.0 : double(r.damage) / double(sum) * 100.0);
        append_integer_field(text, r.hits);
        append_integer_field(text, r.players_hit);
        append_integer_field(text, r.downs_caused);
        append_integer_field(text, r.deaths_caused);
        append_integer_field(text, r.max_hit);
        end_record(text);
    }

    uint32_t skill = 0;
    uint8_t condition = 0;
    if (!parse_enemy_skill_key(request.tsk, &skill, &condition))
        return;
    const uint64_t key = uint64_t(skill) * 2 + condition;
    std::vector<SkillVictimTally> victims;
    for (const DamageTakenBySkill& table : f.damage_taken_by_skill.rows) {
        // The KS sums above take in every table, while the KP rows list squad members alone.
        if (!is_squad_member(engine, table.agent))
            continue;
        auto it = table.index.find(key);
        if (it == table.index.end())
            continue;
        const TakenSkillEntry& e = table.entries[it->second];
        SkillVictimTally& v = victims.emplace_back();
        v.agent = table.agent;
        v.damage = e.damage;
        v.hits = e.hits;
        v.max_hit = e.max_hit;
    }
    for (const DeathRecord& d : f.deaths) {
        if (uint32_t(d.skill_id) != skill || (d.condition ? 1 : 0) != condition)
            continue;
        // Downs and deaths are credited to players who already have a row from the damage tables;
        // a record adds no row of its own.
        for (SkillVictimTally& v : victims)
            if (v.agent == d.agent) {
                (d.dead ? v.deaths : v.downs) += 1;
                break;
            }
    }
    stable_sort_skill_player_rows(victims);
    for (const SkillVictimTally& v : victims) {
        append_text_field(text, "KP");
        append_agent_columns(text, engine, v.agent);
        append_integer_field(text, v.damage);
        append_integer_field(text, v.hits);
        append_integer_field(text, v.downs);
        append_integer_field(text, v.deaths);
        append_integer_field(text, v.max_hit);
        end_record(text);
    }
}
