// LiveViewModel: construction, the member-wise moves and release.
//
// [SECTION] Owned members
// [SECTION] Moves
// [SECTION] Construction and release
// [SECTION] The model of the window being drawn
#include "core/live_view_model.h"

#include <type_traits>
#include <utility>

// [SECTION] Owned members

namespace {

// Every text, list and the map of a model. A member added to the model that owns memory belongs here,
// or a moved-from model would keep it (the standard library only promises "valid but unspecified").
template <class F>
void for_each_owned_member(LiveViewModelFields& m, F&& f)
{
    f(m.design_name);
    for (std::string& path : m.picture_paths)
        f(path);
    f(m.label_overrides);
    f(m.design_labels);
    for (std::string& text : m.status_texts)
        f(text);
    f(m.fight_list);
    f(m.fight_name);
    f(m.fight_median_label);
    f(m.player_rows);
    f(m.boon_columns);
    f(m.boon_groups);
    f(m.boon_rows);
    f(m.detail_id);
    f(m.detail_name);
    f(m.detail_spec);
    f(m.detail_account);
    f(m.detail_key_figures);
    f(m.detail_series);
    f(m.detail_skills);
    f(m.phase_list);
    f(m.defence_rows);
    f(m.taken_id);
    f(m.taken_name);
    f(m.taken_spec);
    f(m.taken_account);
    f(m.taken_skills);
    f(m.detail_targets);
    f(m.detail_phases);
    f(m.compare_id);
    f(m.compare_name);
    f(m.compare_spec);
    f(m.compare_skills);
    f(m.death_list);
    f(m.death_id);
    f(m.death_name);
    f(m.death_spec);
    f(m.death_skill);
    f(m.death_source);
    f(m.recap_hits);
    f(m.recap_points);
    f(m.taken_by_skill);
    f(m.skill_victims);
    f(m.cleanse_rows);
    f(m.cleanse_buffs);
    f(m.debuff_fight_name);
    f(m.debuff_columns);
    f(m.debuff_rows);
    f(m.raid_check_rows);
    f(m.summary_name);
    f(m.summary_squad);
}

// After a move the source's containers are empty in practice; clear() makes it a promise and costs
// nothing then (it frees nothing either: the memory already went to the target).
void empty_owned_members(LiveViewModelFields& m)
{
    for_each_owned_member(m, [](auto& member) { member.clear(); });
}

} // namespace

// [SECTION] Moves

LiveViewModel::LiveViewModel(LiveViewModel&& other) noexcept : LiveViewModelFields(std::move(other))
{
    empty_owned_members(other);
}

LiveViewModel& LiveViewModel::operator=(LiveViewModel&& other) noexcept
{
    if (this != &other) {
        // The defaulted member-wise move of the fields: moved containers release the target's old
        // contents (or reuse its buffer for a short text), numbers are copied.
        LiveViewModelFields::operator=(std::move(other));
        empty_owned_members(other);
    }
    return *this;
}

LiveViewModel& move_assign_live_view_model(LiveViewModel& target, LiveViewModel& source)
{
    target = std::move(source);
    return target;
}

LiveViewModel move_construct_live_view_model(LiveViewModel& source) { return LiveViewModel(std::move(source)); }

// [SECTION] Construction and release

void init_live_view_model(LiveViewModel& model)
{
    destroy_live_view_model(model);
    LiveViewModel fresh;
    model = std::move(fresh);
}

void destroy_live_view_model(LiveViewModel& model)
{
    // Swapping with an empty container hands the memory to the temporary, which frees it; clear()
    // alone would keep the capacity.
    for_each_owned_member(model, [](auto& member) {
        std::remove_reference_t<decltype(member)> empty;
        member.swap(empty);
    });
}

// [SECTION] The model of the window being drawn

LiveViewModel g_live_view;
