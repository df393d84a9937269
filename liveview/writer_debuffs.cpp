// [SECTION] Target and columns
// [SECTION] Records
#include <algorithm>
#include <vector>

#include "feed/buff_tracking.h"
#include "feed/fight_lifecycle.h"
#include "liveview/live_view_format.h"
#include "liveview/row_orders.h"
#include "liveview/writer_buff_views.h"

// [SECTION] Target and columns ----------------------------------------------------------------------

namespace {

// One shown condition: its row in k_condition_table and its rounded value on the boss, in average
// stacks or in percent. The value is above zero for every stored column, which the score below
// relies on as a divisor.
struct DebuffColumn {
    const BuffTableRow* row = nullptr;
    double value = 0;
};

} // namespace

// [SECTION] Records ---------------------------------------------------------------------------------

void write_debuff_view(SnapshotText& text, const LiveEngine& engine, const FightRecord& f)
{
    const bool plain = f.kind == k_fight_plain;
    // A plain fight reads its boss on each body in turn (a boss of phases); an aggregate holds its
    // bosses under target 0.
    BossBodies bodies;
    int64_t basis = 0;
    if (plain) {
        bodies = find_boss_bodies(engine, f);
        if (bodies.count == 0)
            return;
        // Subtracting as unsigned turns an end before the start into a huge span, which becomes a
        // negative basis and is stopped by the check below: 5000 minus 7000 gives -2000. Spans up
        // to a second count as 1000 ms.
        const uint64_t span = uint64_t(f.end) - uint64_t(f.start);
        basis = span <= 1000 ? 1000 : int64_t(span);
    } else {
        bodies.agents[bodies.count++] = 0;
        basis = f.boss_condition_basis;
    }
    const uint64_t target = bodies.agents[0];
    auto entry = f.condition_uptime.find(target);
    // The first body decides whether there is a view at all: without condition entries for it, not
    // even the DH line is written.
    if (entry == f.condition_uptime.end() || entry->second.empty() || basis < 1)
        return;
    // Adds up one condition over all bodies. A body without an entry adds nothing, so a condition
    // seen on none of them yields zeros.
    auto boss_uptime = [&](uint32_t condition) {
        BuffUptime sum;
        for (size_t i = 0; i < bodies.count; ++i) {
            auto body = f.condition_uptime.find(bodies.agents[i]);
            if (body == f.condition_uptime.end())
                continue;
            auto it = body->second.find(condition);
            if (it == body->second.end())
                continue;
            sum.uptime_ms += it->second.uptime_ms;
            sum.stack_ms += it->second.stack_ms;
        }
        return sum;
    };

    std::vector<DebuffColumn> columns;
    for (const BuffTableRow& row : k_condition_table) {
        const BuffUptime up = boss_uptime(uint32_t(row.id));
        double v = 0;
        // Stacking conditions show average stacks, the others a percentage of the time. Over 60000
        // ms, 150000 stack ms give 2.5 stacks and 45000 uptime ms give 75.0. The caps matter
        // because the sum over several bodies can exceed the basis.
        if (row.stacking != 0)
            v = std::min(double(up.stack_ms) / double(basis), double(row.cap));
        else
            v = std::min(double(up.uptime_ms) / double(basis), 1.0) * 100.0;
        // Rounding comes before the test, so a value such as 0.04 drops its column instead of
        // showing 0.0 and later dividing the score.
        v = round_to_one_decimal(v);
        if (v > 0)
            columns.push_back(DebuffColumn{&row, v});
    }

    std::vector<DebuffPlayerTally> rows;
    if (!columns.empty()) {
        for (const auto& [source, entries] : f.condition_by_source) {
            if (!is_squad_member(engine, source))
                continue;
            DebuffPlayerTally t;
            t.source = source;
            t.values.reserve(columns.size());
            bool any = false;
            double score = 0;
            for (size_t i = 0; i < columns.size(); ++i) {
                const BuffTableRow& row = *columns[i].row;
                int64_t ms = 0;
                for (size_t b = 0; b < bodies.count; ++b) {
                    auto it = entries.find(BuffTargetKey{uint32_t(row.id), bodies.agents[b]});
                    if (it != entries.end())
                        ms += it->second;
                }
                // Uses the unit of the column, but without its cap: 90000 ms over 60000 ms is 1.5
                // stacks, or 150.0 for a condition that does not stack.
                const double v = round_to_one_decimal(double(ms) / double(basis) * (row.stacking == 0 ? 100.0 : 1.0));
                t.values.push_back(v);
                any = any || v != 0;
                // Adds the player's share of each column in percent, which makes stacks and
                // percentages comparable: 1.5 of 2.5 stacks is 60, 30.0 of 75.0 is 40, together
                // 100.
                score += 100.0 * v / columns[i].value;
            }
            if (!any)
                continue;
            t.score = round_to_one_decimal(score);
            rows.push_back(std::move(t));
        }
        sort_debuff_rows(engine, rows);
    }

    std::string name;
    if (plain) {
        auto npc = engine.npc_names.find(target);
        if (npc != engine.npc_names.end() && !npc->second.name.empty())
            name = npc->second.name;
        else
            name = get_fight_name(engine, f, get_fight_target_id(engine, f));
    }
    append_text_field(text, "DH");
    append_string_field(text, name);
    append_integer_field(text, plain ? 0 : 1);
    append_integer_field(text, basis);
    end_record(text);
    for (const DebuffColumn& c : columns) {
        append_text_field(text, "DB");
        append_integer_field(text, int64_t(c.row->id));
        append_text_field(text, c.row->short_name);
        append_text_field(text, c.row->name);
        append_integer_field(text, c.row->stacking != 0 ? 1 : 0);
        append_real_field(text, c.value);
        end_record(text);
    }
    // The values follow the order of the DB lines, and the account comes after them, so its
    // position shifts with the number of columns.
    for (const DebuffPlayerTally& t : rows) {
        const AgentInfo& info = find_agent_info(engine, t.source);
        append_text_field(text, "DU");
        append_agent_columns(text, t.source, info);
        append_real_field(text, t.score);
        for (double v : t.values)
            append_real_field(text, v);
        append_string_field(text, info.account);
        end_record(text);
    }
}
