// [SECTION] Cleanse rows
#include <algorithm>
#include <vector>

#include "feed/buff_tracking.h"
#include "liveview/row_orders.h"
#include "liveview/writer_buff_views.h"

// [SECTION] Cleanse rows ----------------------------------------------------------------------------

void write_cleanse_view(SnapshotText& text, const LiveEngine& engine, const FightRecord& f, const std::string& player)
{
    std::vector<CleanseTally> rows;
    rows.reserve(f.cleanses.rows.size());
    for (const CleanseCounters& c : f.cleanses.rows) {
        // Agents outside the squad get no row, while a member without usable entries still gets a
        // CL record with zeros.
        if (!is_squad_member(engine, c.agent))
            continue;
        CleanseTally& t = rows.emplace_back();
        t.agent = c.agent;
        t.entries.reserve(c.entries.size());
        for (const CleanseEntry& e : c.entries) {
            // The key packs the buff id and the kind as id * 4 + kind: 4005 is buff 1001 with kind
            // 1.
            const int32_t kind = int32_t(e.key % 4);
            // Kinds come from the counting only (0 to 2); a key outside them has no column.
            if (kind > 2)
                continue;
            t.count[size_t(kind)] += e.count;
            t.removed_ms[size_t(kind)] += e.removed_ms;
            t.entries.push_back(CleanseBuffTally{uint32_t(e.key / 4), kind, e.count, e.removed_ms});
        }
        // Sorting before the cap below makes the dropped entries those with the smallest counts.
        // The CL sums still include them.
        stable_sort_cleanse_entries(t.entries);
    }
    stable_sort_cleanse_players(engine, rows);

    for (const CleanseTally& t : rows) {
        const AgentInfo& info = find_agent_info(engine, t.agent);
        append_text_field(text, "CL");
        append_agent_columns(text, t.agent, info);
        // The three counts come first, then the three times, both in the order of the kinds.
        for (int64_t n : t.count)
            append_integer_field(text, n);
        for (int64_t ms : t.removed_ms)
            append_integer_field(text, ms);
        append_string_field(text, info.account);
        end_record(text);
        // Compared as text, so the selection must be spelt exactly as format_agent_id writes it.
        // The CL record is already closed here, so skipping leaves out only the CB rows.
        if (player.empty() || player != format_agent_id(t.agent))
            continue;
        const size_t n = std::min(t.entries.size(), k_cleanse_entry_rows);
        for (size_t i = 0; i < n; ++i) {
            const CleanseBuffTally& e = t.entries[i];
            // Null for a buff the table does not know; its record is still written, with the id
            // and an empty name.
            const BuffTableRow* row = find_buff_table_row(e.buff_id);
            append_text_field(text, "CB");
            append_integer_field(text, e.buff_id);
            append_integer_field(text, e.kind);
            append_text_field(text, row ? row->name : "");
            append_integer_field(text, e.count);
            append_integer_field(text, e.removed_ms);
            end_record(text);
        }
    }
}
