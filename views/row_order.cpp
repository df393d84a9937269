// Row selection, order and the player click.
//
// [SECTION] Own subgroup and the group filter
// [SECTION] Chosen rows
// [SECTION] Opening a player
#include "views/row_order.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "services/companion_link.h"

// [SECTION] Own subgroup and the group filter

namespace {

template <typename Row>
const Row* first_self_row(const std::vector<Row>& rows)
{
    for (const Row& r : rows)
        if (r.is_self)
            return &r;
    return nullptr;
}

std::string_view setting_text(const char* buffer, size_t size) { return std::string_view(buffer, strnlen(buffer, size)); }

} // namespace

int32_t find_own_subgroup(const LiveViewModel& model)
{
    if (const auto* r = first_self_row(model.player_rows))
        return r->subgroup;
    if (const auto* r = first_self_row(model.boon_rows))
        return r->subgroup;
    if (const auto* r = first_self_row(model.defence_rows))
        return r->subgroup;
    if (const auto* r = first_self_row(model.raid_check_rows))
        return r->subgroup;
    return -1;
}

int32_t find_own_subgroup() { return find_own_subgroup(g_live_view); }

bool keeps_row_in_group(int32_t row_subgroup, int32_t own_subgroup, uint8_t grp)
{
    return !grp || own_subgroup < 0 || row_subgroup == own_subgroup;
}

bool keeps_row_in_group(int32_t row_subgroup, int32_t own_subgroup)
{
    return keeps_row_in_group(row_subgroup, own_subgroup, g_settings.grp);
}

// [SECTION] Chosen rows

void select_value_rows(const LiveViewModel& model, uint8_t grp, int32_t top, ValueRowSelection& out)
{
    out.rows.clear();
    out.self_appended = false;
    const int32_t own = grp ? find_own_subgroup(model) : -1;
    for (const PlayerRow& row : model.player_rows)
        if (keeps_row_in_group(row.subgroup, own, grp))
            out.rows.push_back(RankedRow{static_cast<int32_t>(out.rows.size()), &row});

    if (top <= 0 || out.rows.size() <= static_cast<size_t>(top))
        return;
    // Behind the cut the last self row wins (a text with two is malformed, but must not show both).
    const RankedRow* self = nullptr;
    for (size_t i = static_cast<size_t>(top); i < out.rows.size(); ++i)
        if (out.rows[i].row->is_self)
            self = &out.rows[i];
    const RankedRow kept = self ? *self : RankedRow{};
    out.rows.resize(static_cast<size_t>(top));
    if (self) {
        out.rows.push_back(kept);
        out.self_appended = true;
    }
}

void select_value_rows(ValueRowSelection& out) { select_value_rows(g_live_view, g_settings.grp, g_settings.top, out); }

ValueRowSelection select_value_rows()
{
    ValueRowSelection out;
    select_value_rows(out);
    return out;
}

void reorder_value_rows(std::vector<RankedRow>& rows, bool keep_last, int32_t sort)
{
    if (sort == 0 || rows.size() < 2)
        return;
    const auto end = keep_last ? rows.end() - 1 : rows.end();
    if (sort == 1)
        std::stable_sort(rows.begin(), end,
                         [](const RankedRow& a, const RankedRow& b) { return a.row->subgroup < b.row->subgroup; });
    else // std::string compares through char_traits<char>, which orders as unsigned bytes
        std::stable_sort(rows.begin(), end, [](const RankedRow& a, const RankedRow& b) { return a.row->spec < b.row->spec; });
}

void reorder_value_rows(std::vector<RankedRow>& rows, bool keep_last) { reorder_value_rows(rows, keep_last, g_settings.sort); }

// [SECTION] Opening a player

void open_player_from_row(std::string_view agent_id)
{
    if (g_settings.pwclick != 0) {
        g_selected_player.assign(agent_id);
    } else {
        // Only the owner's request carries the player-window part, so a new owner changes two paths.
        if (g_player_window_owner != g_active_window)
            g_requery_all = 1;
        g_player_window_owner = g_active_window;
        g_player_window_player.assign(agent_id);
        g_player_window_compare.clear();
        g_player_window_tab = setting_text(g_settings.tab, sizeof(g_settings.tab)) == "taken" ? 4 : 0;
    }
    update_view_request_path();
}
