// LiveViewModel: the defaults of a new model, the member-wise moves that empty their source, the
// exchange of two models through a temporary, and the release.
#include <gtest/gtest.h>

#include <type_traits>

#include "core/live_view_model.h"

// Expected rows name only the members that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A model with something in every kind of member: texts, arrays of texts, lists, the map, numbers.
LiveViewModel filled_model(const char* tag)
{
    LiveViewModel m;
    m.filled = 1;
    m.ui_non_german = 1;
    // Too long for the inline buffer of the common std::string implementations, so a move has to
    // hand over heap memory here, while the bare tags elsewhere cover short strings.
    m.design_name = std::string("design with a long name ") + tag;
    m.level_thresholds = {1, 2, 3};
    m.fade_ms = 77;
    m.picture_paths[1] = std::string("C:/pictures/level two of ") + tag;
    m.label_overrides["Schaden"] = std::string("Damage ") + tag;
    m.status_texts[0] = tag;
    m.fight_list.push_back(FightEntry{3, 1, tag, 1234.5, 1, 2});
    m.player_rows.push_back(PlayerRow{.id = "12", .name = tag, .total = 99});
    m.boon_groups.push_back(BoonGroupRow{2, {1.5, 2.5}});
    m.detail_series = {1, 2, 3};
    m.selected_phase = 4;
    // 2^40 does not fit in 32 bits, so a copy that narrowed the number would show up.
    m.summary_fights = 1LL << 40;
    m.summary_name = tag;
    m.debuff_rows.push_back(DebuffRow{.id = "7", .values = {4, 5}});
    m.raid_check_rows.push_back(RaidCheckRow{.food_name = tag});
    return m;
}

// Looks at the same array slots that filled_model fills: path 1 and status text 0. The standard
// leaves a moved-from string valid but unspecified, so the emptiness checked here is a promise of
// the model's own moves.
void expect_owned_members_empty(const LiveViewModel& m)
{
    EXPECT_TRUE(m.design_name.empty());
    EXPECT_TRUE(m.picture_paths[1].empty());
    EXPECT_TRUE(m.label_overrides.empty());
    EXPECT_TRUE(m.status_texts[0].empty());
    EXPECT_TRUE(m.fight_list.empty());
    EXPECT_TRUE(m.player_rows.empty());
    EXPECT_TRUE(m.boon_groups.empty());
    EXPECT_TRUE(m.detail_series.empty());
    EXPECT_TRUE(m.summary_name.empty());
    EXPECT_TRUE(m.debuff_rows.empty());
    EXPECT_TRUE(m.raid_check_rows.empty());
}

} // namespace

// Ownership can only be handed on by a move, and a move may not throw. The exchange below relies
// on this, since a failure halfway would leave the two models mixed.
static_assert(!std::is_copy_constructible_v<LiveViewModel>);
static_assert(!std::is_copy_assignable_v<LiveViewModel>);
static_assert(std::is_nothrow_move_constructible_v<LiveViewModel>);
static_assert(std::is_nothrow_move_assignable_v<LiveViewModel>);

TEST(LiveViewModel, NewModelHasTheDefaults)
{
    LiveViewModel m;
    EXPECT_EQ(m.filled, 0);
    EXPECT_EQ(m.design_name, "classic");
    EXPECT_EQ(m.level_thresholds, (std::array<double, 3>{15000, 25000, 32000}));
    EXPECT_EQ(m.effects_on, 1);
    EXPECT_EQ(m.level_up_ms, 1000);
    EXPECT_EQ(m.level_down_ms, 3000);
    EXPECT_EQ(m.fade_ms, 300);
    EXPECT_EQ(m.focus_percent, (std::array<int32_t, 3>{50, 50, 50}));
    EXPECT_EQ(m.selected_phase, -1);
    EXPECT_EQ(m.ui_non_german, 0);
    EXPECT_EQ(m.is_local, 0);
    EXPECT_EQ(m.protocol_version, 0);
    EXPECT_EQ(m.detail_colour, 0u) << "a colour whose record never came is 0, not the fallback";
    EXPECT_EQ(m.picture_versions, (std::array<int64_t, 3>{0, 0, 0}));
    EXPECT_TRUE(m.label_overrides.empty());
    EXPECT_TRUE(m.player_rows.empty());
    EXPECT_EQ(FightEntry{}.merged, 1);
}

TEST(LiveViewModel, InitPutsAUsedModelBackToTheDefaults)
{
    LiveViewModel m = filled_model("a");
    init_live_view_model(m);
    // Compares against a fresh model, so leftovers of filled_model in any member that the
    // comparison covers fail the test.
    EXPECT_TRUE(m == LiveViewModel{});
}

TEST(LiveViewModel, MoveAssignmentEmptiesTheSourceAndKeepsItsNumbers)
{
    LiveViewModel source = filled_model("a");
    // Built a second time from the same tag, because the source is empty after the move and can no
    // longer serve as the reference.
    LiveViewModel expected = filled_model("a");
    // The target starts with contents of its own, so the move must replace them: rows of "b" left
    // beside those of "a" would break the equality below.
    LiveViewModel target = filled_model("b");
    LiveViewModel& result = move_assign_live_view_model(target, source);
    EXPECT_EQ(&result, &target);
    EXPECT_TRUE(target == expected);
    expect_owned_members_empty(source);
    // Only texts, lists and the map are emptied; plain numbers are copied and stay in the source.
    EXPECT_EQ(source.filled, 1);
    EXPECT_EQ(source.fade_ms, 77);
    EXPECT_EQ(source.selected_phase, 4);
    EXPECT_EQ(source.summary_fights, 1LL << 40);
    // Source and target are one object here, so emptying the source after the transfer would wipe
    // the model.
    move_assign_live_view_model(target, target);
    EXPECT_TRUE(target == expected) << "a self move changes nothing";
}

TEST(LiveViewModel, MoveConstructionEmptiesTheSource)
{
    LiveViewModel source = filled_model("a");
    LiveViewModel made = move_construct_live_view_model(source);
    EXPECT_TRUE(made == filled_model("a"));
    expect_owned_members_empty(source);
}

TEST(LiveViewModel, TemporaryAndTwoMoveAssignmentsExchangeTwoModels)
{
    LiveViewModel a = filled_model("a");
    LiveViewModel b = filled_model("b");
    // An extra label and another fade time make the two models differ in more than their tag, so
    // the map sizes tell them apart: 2 entries against 1.
    b.label_overrides["Heilung"] = "Healing";
    b.fade_ms = 5;
    // The order matters: a's contents must be in temp before b is moved over a, and b must be
    // emptied into a before it takes them back from temp.
    LiveViewModel temp = move_construct_live_view_model(a);
    move_assign_live_view_model(a, b);
    move_assign_live_view_model(b, temp);
    destroy_live_view_model(temp);

    LiveViewModel expected_b = filled_model("b");
    expected_b.label_overrides["Heilung"] = "Healing";
    expected_b.fade_ms = 5;
    EXPECT_TRUE(a == expected_b);
    EXPECT_TRUE(b == filled_model("a"));
    EXPECT_EQ(a.label_overrides.size(), 2u);
    EXPECT_EQ(b.label_overrides.size(), 1u);
}

TEST(LiveViewModel, DestroyReleasesTheMemory)
{
    LiveViewModel m = filled_model("a");
    // Room for 100 rows with only one in use: clearing the list would empty it but keep that
    // memory, which the capacity checks below would catch.
    m.player_rows.reserve(100);
    // The destructor of m still runs at the end of the test, so the release has to leave an object
    // that can be destroyed again.
    destroy_live_view_model(m);
    expect_owned_members_empty(m);
    EXPECT_EQ(m.player_rows.capacity(), 0u);
    EXPECT_EQ(m.detail_series.capacity(), 0u);
    EXPECT_EQ(m.fade_ms, 77) << "numbers are left as they were";
}
