// [SECTION] Tallies
// [SECTION] Records
#include <algorithm>
#include <map>
#include <vector>

#include "feed/buff_tracking.h"
#include "liveview/live_view_format.h"
#include "liveview/row_orders.h"
#include "liveview/writer_buff_views.h"

// [SECTION] Tallies ---------------------------------------------------------------------------------

namespace {

enum BoonMode { k_mode_received = 0, k_mode_group = 1, k_mode_squad = 2 };

// Matches two texts exactly; every other text, the empty one included, selects the squad mode.
BoonMode boon_mode(const std::string& bmode)
{
    if (bmode == "recv")
        return k_mode_received;
    if (bmode == "gen")
        return k_mode_group;
    return k_mode_squad;
}

// A fight's boons are booked over its own time, the span its damage is divided by.
int64_t boon_basis(const FightRecord& f)
{
    const int64_t basis = f.kind == k_fight_plain ? f.end - f.start : f.buff_time_sum;
    // At least 1 ms, because every value in fill_tally is divided by this basis.
    return basis < 1 ? 1 : basis;
}

// Every listed player: a boon uptime entry or a damage row, and known to the squad table.
std::vector<uint64_t> listed_players(const LiveEngine& engine, const FightRecord& f)
{
    std::vector<uint64_t> ids;
    ids.reserve(f.boon_uptime.size() + f.players.size());
    for (const auto& [agent, boons] : f.boon_uptime)
        if (is_squad_member(engine, agent))
            ids.push_back(agent);
    for (const PlayerDamage& p : f.players)
        if (is_squad_member(engine, p.agent))
            ids.push_back(p.agent);
    // A player can come from both tables, and std::unique drops only adjacent duplicates, so the
    // sort must come first. The ascending order is also what the binary search in fill_tally and
    // the tie order of the rows rely on.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Fills one row from two tables: what the player received from boon_uptime, what they gave from
// boon_by_source. A missing entry leaves zeros. `subgroup` must be in ascending order and must not
// be empty, as its size is a divisor; it holds at least the row's own agent.
void fill_tally(BoonPlayerTally& row, const FightRecord& f, const std::vector<uint64_t>& subgroup, double basis,
                size_t listed)
{
    auto uptimes = f.boon_uptime.find(row.agent);
    auto sources = f.boon_by_source.find(row.agent);
    for (size_t i = 0; i < k_boon_count; ++i) {
        const uint32_t id = uint32_t(k_boon_table[i].id);
        const bool might = id == k_might_id;
        // Might is given as average stacks, the other boons as percent. Over a basis of 60000 ms,
        // 600000 stack-ms of might gives 10.0, and 45000 ms of uptime of another boon gives 75.0.
        // Only the percent is capped.
        const double scale = might ? 1.0 : 100.0;
        if (uptimes != f.boon_uptime.end()) {
            auto up = uptimes->second.find(id);
            if (up != uptimes->second.end()) {
                const double v = might ? double(up->second.stack_ms) / basis
                                       : std::min(double(up->second.uptime_ms) / basis, 1.0) * 100.0;
                row.received[i] = round_to_one_decimal(v);
            }
        }
        if (sources == f.boon_by_source.end())
            continue;
        int64_t total = 0, own = 0;
        // Entries are ordered by boon id, then target: one range per boon.
        auto it = sources->second.lower_bound(BuffTargetKey{id, 0});
        // Target 0 is the lowest possible, so lower_bound lands on the boon's first entry and the
        // walk stops at the next boon id. Every target counts towards the total, but only those in
        // the player's own subgroup towards `own`.
        for (; it != sources->second.end() && it->first.buff == id; ++it) {
            total += it->second;
            if (std::binary_search(subgroup.begin(), subgroup.end(), it->first.target))
                own += it->second;
        }
        // Both are means per receiving player. With a basis of 60000 ms, 120000 ms given in total
        // among 10 listed players is 20.0 percent, and 90000 ms of it within a subgroup of 5 is
        // 30.0 percent.
        row.generated_squad[i] = round_to_one_decimal(double(total) / basis / double(std::max<size_t>(listed, 1)) * scale);
        row.generated_group[i] = round_to_one_decimal(double(own) / basis / double(subgroup.size()) * scale);
    }
}

// The values of a group, added in ascending order so that the sum does not depend on row order.
double sum_ascending(std::vector<double>& values)
{
    // Reorders the caller's vector, so the values no longer line up with the group's rows
    // afterwards.
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum;
}

} // namespace

// [SECTION] Records ---------------------------------------------------------------------------------

void write_boon_view(SnapshotText& text, const LiveEngine& engine, const FightRecord& f, const std::string& bmode)
{
    const int64_t basis = boon_basis(f);
    const std::vector<uint64_t> ids = listed_players(engine, f);
    // Filled from the ascending ids, so each member list is already sorted as fill_tally needs it.
    // The lists must be complete before the first row is filled, because their sizes are divisors.
    std::map<uint16_t, std::vector<uint64_t>> members;
    for (uint64_t id : ids)
        members[find_agent_info(engine, id).subgroup].push_back(id);

    std::vector<BoonPlayerTally> rows(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        rows[i].agent = ids[i];
        rows[i].info = &find_agent_info(engine, ids[i]);
        fill_tally(rows[i], f, members[rows[i].info->subgroup], double(basis), ids.size());
    }
    stable_sort_boon_players(rows);
    const BoonMode mode = boon_mode(bmode);

    append_text_field(text, "BD");
    append_integer_field(text, basis);
    end_record(text);
    // The BL records follow the table order, and the values in BG and BR use the same index. The
    // flag after the short name marks the column that counts stacks.
    for (const BuffTableRow& b : k_boon_table) {
        append_text_field(text, "BL");
        append_integer_field(text, int64_t(b.id));
        append_text_field(text, b.short_name);
        append_integer_field(text, b.id == k_might_id ? 1 : 0);
        append_text_field(text, b.name);
        end_record(text);
    }

    // Holds pointers into `rows`, so `rows` must not be sorted or resized from here on. The map
    // yields the subgroups in ascending order, and each group keeps the sorted order of its rows.
    std::map<uint16_t, std::vector<const BoonPlayerTally*>> groups;
    for (const BoonPlayerTally& r : rows)
        groups[r.info->subgroup].push_back(&r);
    std::vector<double> values;
    for (const auto& [subgroup, group] : groups) {
        append_text_field(text, "BG");
        append_integer_field(text, subgroup);
        for (size_t i = 0; i < k_boon_count; ++i) {
            // The squad mode has no value per subgroup; -1 fills each column so that the record
            // keeps its length.
            if (mode == k_mode_squad) {
                append_integer_field(text, -1);
                continue;
            }
            values.clear();
            for (const BoonPlayerTally* r : group)
                values.push_back(mode == k_mode_received ? r->received[i] : r->generated_group[i]);
            // Received values are averaged: 50.0 and 100.0 give 75.0. Generated ones add up, since
            // each is one source's share, and are capped: 70.0 and 50.0 give 100.0. The inputs are
            // already rounded to one decimal. A group exists only once a row was put in it, so its
            // size is never 0.
            double v = sum_ascending(values);
            if (mode == k_mode_received)
                v /= double(group.size());
            else
                v = std::min(v, k_boon_table[i].id == k_might_id ? 25.0 : 100.0);
            append_real_field(text, round_to_one_decimal(v));
        }
        end_record(text);
        for (const BoonPlayerTally* r : group) {
            const auto& v = mode == k_mode_received ? r->received : mode == k_mode_group ? r->generated_group
                                                                                          : r->generated_squad;
            append_text_field(text, "BR");
            append_unsigned_field(text, r->agent);
            append_string_field(text, display_name(*r->info));
            append_text_field(text, profession_colour(r->info->profession));
            append_integer_field(text, r->info->subgroup);
            append_integer_field(text, r->info->self ? 1 : 0);
            // Writes every slot of the array, while BG writes k_boon_count values, so
            // k_boon_column_count must equal it for the columns to line up.
            for (double x : v)
                append_real_field(text, x);
            append_spec_field(text, *r->info);
            end_record(text);
        }
    }
}
