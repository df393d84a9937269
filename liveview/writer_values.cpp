// [SECTION] Zero rows and rosters
// [SECTION] Damage rows
// [SECTION] Breakbar and damage taken
// [SECTION] Defence
// [SECTION] Taken detail
#include "liveview/writer_values.h"

#include <algorithm>
#include <cmath>

#include "liveview/live_view_format.h"
#include "liveview/row_orders.h"

// [SECTION] Zero rows and rosters -------------------------------------------------------------------

namespace {

// The tail every R row ends with: no comparison, then the account.
void end_value_row(SnapshotText& text, const AgentInfo& info)
{
    // The -1 holds the place of the comparison column, so the account stays at the same position
    // in each R row.
    append_integer_field(text, -1);
    append_string_field(text, info.account);
    end_record(text);
}

} // namespace

// Sorts the caller's vector in place and does not remove duplicates, so an id passed twice yields
// two rows. The rows carry the same columns as those of write_damage_rows.
void append_zero_damage_rows(SnapshotText& text, const LiveEngine& engine, std::vector<uint64_t>& ids)
{
    sort_player_ids_by_name(engine, ids);
    for (uint64_t id : ids) {
        const AgentInfo& info = find_agent_info(engine, id);
        append_text_field(text, "R");
        append_agent_columns(text, id, info);
        // The four zeros stand for the sort value, the per-second value, the amount and the
        // percentage, in the order write_damage_rows writes them. A column added there has to be
        // added here too.
        for (int i = 0; i < 4; ++i)
            append_integer_field(text, 0);
        end_value_row(text, info);
    }
}

// Looks each roster id up in the fight's player_index. These are the members who were present but
// dealt nothing that gave them a player row, and write_damage_rows lists them with zeros.
std::vector<uint64_t> collect_players_without_damage(const FightRecord& fight)
{
    std::vector<uint64_t> ids;
    for (uint64_t id : fight.roster)
        if (!fight.player_index.count(id))
            ids.push_back(id);
    return ids;
}

void add_known_agent_once(const LiveEngine& engine, DefenceRoster& roster, uint64_t agent)
{
    // The squad test comes first, so a rejected agent never enters `taken`. The insert then
    // doubles as the duplicate test: its second member is false when the id was there already.
    if (!is_squad_member(engine, agent) || !roster.taken.insert(agent).second)
        return;
    roster.ids.push_back(agent);
}

// [SECTION] Damage rows -----------------------------------------------------------------------------

void write_damage_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request,
                       const ChosenFight& c)
{
    // Any metric other than "dps" sorts by and leads with the amount; the percentage is written in
    // a column of its own either way.
    const bool dps = request.metric == "dps";
    std::vector<uint64_t> zero;

    // A selected phase counts only in boss mode. Without one, or with all targets counted, the
    // rows cover the whole fight.
    if (c.selected_phase < 0 || !c.boss_mode) {
        // Sorts a copy: the chosen fight is const, and its phase_amounts pair with values by
        // index, so the order of values must stay as it is.
        std::vector<PlayerValueTally> rows = c.values;
        stable_sort_damage_rows(rows, c.boss_mode, dps);
        for (const PlayerValueTally& t : rows) {
            const int64_t per_second = c.boss_mode ? t.target_per_second : t.total_per_second;
            const int64_t amount = c.boss_mode ? t.target : t.total;
            const int64_t v = dps ? per_second : amount;
            // Only boss mode moves players below 1 to the zero list, because there a player can
            // have damage on other targets and none on the boss. With all targets counted the row
            // is kept even at 0.
            if (c.boss_mode && v < 1) {
                zero.push_back(t.damage->agent);
                continue;
            }
            append_text_field(text, "R");
            append_agent_columns(text, t.damage->agent, *t.info);
            append_integer_field(text, v);
            append_integer_field(text, per_second);
            append_integer_field(text, amount);
            append_integer_field(text, percent_value(amount, c.value));
            end_value_row(text, *t.info);
        }
    } else {
        std::vector<PhaseValueTally> rows;
        rows.reserve(c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            PhaseValueTally p;
            // Points into c.values, which outlives these rows and is not changed here. Index i
            // must mean the same player in values and phase_amounts, so the pairing is done before
            // the sort.
            p.player = &c.values[i];
            p.amount = c.phase_amounts[i]; // the selected phase's target damage
            p.per_second = per_second_value(p.amount, c.divisor);
            rows.push_back(p);
        }
        stable_sort_phase_rows(rows, dps);
        for (const PhaseValueTally& p : rows) {
            const int64_t v = dps ? p.per_second : p.amount;
            // No boss-mode test is needed as in the branch above, since this branch is reached in
            // boss mode alone.
            if (v < 1) {
                zero.push_back(p.player->damage->agent);
                continue;
            }
            append_text_field(text, "R");
            append_agent_columns(text, p.player->damage->agent, *p.player->info);
            append_integer_field(text, v);
            append_integer_field(text, p.per_second);
            append_integer_field(text, p.amount);
            append_integer_field(text, percent_value(p.amount, c.value));
            end_value_row(text, *p.player->info);
        }
    }

    // Other tabs that use these rows end here, and the players collected in `zero` are then not
    // listed at all.
    if (request.tab != "dmg")
        return;
    // Roster members without a player row join the players whose value was below 1. Both groups go
    // through one sort, so they mix by name instead of forming two blocks.
    const std::vector<uint64_t> absent = collect_players_without_damage(*c.fight);
    zero.insert(zero.end(), absent.begin(), absent.end());
    append_zero_damage_rows(text, engine, zero);
}

// [SECTION] Breakbar and damage taken ---------------------------------------------------------------

void write_agent_value_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request,
                            const ChosenFight& c)
{
    // Any tab other than "cc" is handled as damage taken.
    const bool breakbar = request.tab == "cc";
    std::vector<AgentValueTally> rows;
    if (breakbar) {
        // A stored 25 is 2.5 units and is written as 2, while 35 is 3.5 units and is written as 4.
        rows.reserve(c.fight->breakbar.rows.size());
        // Stored in tenths; the text carries whole units, halfway cases to even.
        for (const BreakbarRow& r : c.fight->breakbar.rows)
            rows.push_back({r.agent, saturate_to_int64(round_half_even(double(r.value) / 10.0))});
    } else {
        rows.reserve(c.fight->damage_taken.rows.size());
        for (const DamageTakenRow& r : c.fight->damage_taken.rows)
            rows.push_back({r.agent, r.total});
    }
    // Adds up the values after the rounding to whole units, so the percentages refer to the
    // numbers the rows show and not to the stored tenths.
    int64_t sum = 0;
    for (const AgentValueTally& r : rows)
        sum += r.value;
    // Breakbar ignores the "dps" metric: its rows are ordered by amount and lead with it, though
    // the per-second column is still filled.
    const bool by_second = !breakbar && request.metric == "dps";
    stable_sort_value_rows(rows, by_second, c.dall);

    for (const AgentValueTally& r : rows) {
        const AgentInfo& info = find_agent_info(engine, r.agent);
        const int64_t per_second = per_second_value(r.value, c.dall);
        append_text_field(text, "R");
        append_agent_columns(text, r.agent, info);
        append_integer_field(text, by_second ? per_second : r.value);
        append_integer_field(text, per_second);
        append_integer_field(text, r.value);
        append_integer_field(text, percent_value(r.value, sum));
        end_value_row(text, info);
    }
}

// [SECTION] Defence ---------------------------------------------------------------------------------

void write_defence_rows(SnapshotText& text, const LiveEngine& engine, const ChosenFight& c)
{
    // The roster is the union of three tables, so a player who dealt no damage but was hit, or
    // only dodged, still gets a row. The set in DefenceRoster keeps a player found in several
    // tables to one row.
    const FightRecord& f = *c.fight;
    DefenceRoster roster;
    for (const PlayerDamage& p : f.players)
        add_known_agent_once(engine, roster, p.agent);
    for (const DamageTakenRow& r : f.damage_taken.rows)
        add_known_agent_once(engine, roster, r.agent);
    for (const DefenceCounters& r : f.defence.rows)
        add_known_agent_once(engine, roster, r.agent);
    // The sort is stable, so ids it ranks equal keep their first-seen order: damage dealers first,
    // then damage takers, then those known from the defence table alone.
    stable_sort_ids_by_group(engine, roster.ids);

    // Stands in for players without a defence row, so their counters are written as zeros and the
    // row keeps its full set of columns.
    static const DefenceCounters k_none{};
    for (uint64_t id : roster.ids) {
        const AgentInfo& info = find_agent_info(engine, id);
        const DefenceCounters* d = find_agent_row(f.defence, id);
        if (!d)
            d = &k_none;
        append_text_field(text, "DR");
        append_unsigned_field(text, id);
        append_string_field(text, display_name(info));
        append_text_field(text, profession_colour(info.profession));
        append_integer_field(text, info.subgroup);
        append_integer_field(text, info.self ? 1 : 0);
        append_integer_field(text, d->downs);
        append_integer_field(text, d->deaths);
        append_integer_field(text, d->dodges);
        append_integer_field(text, d->blocks);
        append_integer_field(text, d->evades);
        append_integer_field(text, d->invulnerable);
        append_spec_field(text, info);
        end_record(text);
    }
}

// [SECTION] Taken detail ----------------------------------------------------------------------------

void write_taken_detail(SnapshotText& text, const LiveEngine& engine, const ChosenFight& c, uint64_t player)
{
    const FightRecord& f = *c.fight;
    const DamageTakenRow* taken = find_agent_row(f.damage_taken, player);
    if (!taken)
        return;
    std::vector<TakenSkillTally> rows;
    int64_t max_hit = 0;
    // A player can have a damage-taken row without a breakdown by skill. The TD record is then
    // still written, with a largest hit of 0 and no TS rows after it.
    if (const DamageTakenBySkill* by_skill = find_agent_row(f.damage_taken_by_skill, player)) {
        rows.reserve(by_skill->entries.size());
        for (const TakenSkillEntry& e : by_skill->entries) {
            TakenSkillTally t;
            // The key packs two values: the skill id times two, plus 1 for condition damage. Key
            // 1481 gives skill 740 with condition 1, key 1480 the same skill with condition 0, so
            // one skill can fill two rows.
            t.skill_id = uint32_t(e.key / 2);
            t.condition = uint8_t(e.key % 2);
            t.damage = e.damage;
            t.hits = e.hits;
            t.max_hit = e.max_hit;
            max_hit = std::max(max_hit, e.max_hit);
            rows.push_back(t);
        }
    }
    // Runs before percent and per_second are filled in below, so the order can rest only on the
    // fields copied from the entries.
    stable_sort_taken_detail_rows(rows);
    const int64_t total = taken->total;
    for (TakenSkillTally& t : rows) {
        // The share is taken of the player's whole damage taken, not of the sum of the entries:
        // 1234 of 5000 is 24.68 and becomes 24.7. A total of 0 gives 0.0 instead of a division by
        // zero.
        t.percent = total != 0 ? round_to_one_decimal(double(t.damage) / double(total) * 100.0) : 0.0;
        t.per_second = per_second_value(t.damage, c.dall);
    }

    const AgentInfo& info = find_agent_info(engine, player);
    append_text_field(text, "TD");
    append_unsigned_field(text, player);
    append_string_field(text, display_name(info));
    append_spec_field(text, info);
    append_string_field(text, info.account);
    append_integer_field(text, info.subgroup);
    append_text_field(text, profession_colour(info.profession));
    append_integer_field(text, per_second_value(total, c.dall));
    append_integer_field(text, total);
    append_integer_field(text, taken->power);
    append_integer_field(text, taken->condition);
    append_integer_field(text, taken->hits);
    append_integer_field(text, max_hit);
    end_record(text);

    // Cuts the list after the sort, so the rows ranked last are dropped. The largest hit and the
    // percentages above were worked out from all entries and do not change with the cut.
    const size_t n = std::min(rows.size(), k_taken_detail_rows);
    for (size_t i = 0; i < n; ++i) {
        const TakenSkillTally& t = rows[i];
        append_text_field(text, "TS");
        append_integer_field(text, t.condition);
        append_string_field(text, learned_or_builtin_skill_name(engine, t.skill_id));
        append_integer_field(text, t.damage);
        append_real_field(text, t.percent);
        append_integer_field(text, t.per_second);
        append_integer_field(text, t.hits);
        append_integer_field(text, t.max_hit);
        end_record(text);
    }
}
