// The window records: the swap and its invariants, fresh slots, new windows, and the record's move
// and release.
//
// [SECTION] Swap
// [SECTION] Fresh slots and new windows
// [SECTION] Record move and release
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "tests/core/window_records_test_support.h"

using namespace window_test;

// [SECTION] Swap

TEST_F(FourWindows, IndexesOutsideOneToThreeChangeNothing)
{
    // 0 is the index of window 1 itself and 4 is the first index past the last slot, so both edges
    // are tried; UINT32_MAX would show an index that wraps or turns negative on its way to
    // int32_t.
    for (uint32_t slot : {0u, 4u, 5u, 1000u, UINT32_MAX}) {
        swap_window_state(slot);
        EXPECT_EQ(g_active_window, 0) << slot;
    }
    expect_current_is(1);
    // Slot n holds window n + 1 in this fixture, so slot 3 must still hold window 4.
    for (int slot = 1; slot <= 3; ++slot)
        expect_record_is(g_window_slots[slot], slot + 1);
}

TEST_F(FourWindows, PairOfSwapsShowsTheWindowThenRestoresEverything)
{
    for (uint32_t slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE(slot);
        // Slots 1 and 2 have the flag at 1 and slot 3 at 0, so a swap that forces either value
        // shows in one of the three rounds.
        const uint8_t used = g_window_slots[slot].used;
        swap_window_state(slot);
        EXPECT_EQ(g_active_window, static_cast<int32_t>(slot));
        expect_current_is(static_cast<int>(slot) + 1);
        // Window 1's state waits in the slot while that slot's window is in the globals; there is
        // no third copy, so the same slot must be given again to get it back.
        expect_record_is(g_window_slots[slot], 1);
        EXPECT_EQ(g_window_slots[slot].used, used) << "the used flag is never exchanged";
        // The two slots that take no part must keep their own windows.
        for (uint32_t other = 1; other <= 3; ++other)
            if (other != slot)
                expect_record_is(g_window_slots[other], static_cast<int>(other) + 1);
        // The second call with the same slot is the way back; the checks after it cover the index,
        // the globals, the slot and the flag.
        swap_window_state(slot);
        EXPECT_EQ(g_active_window, 0);
        expect_current_is(1);
        expect_record_is(g_window_slots[slot], static_cast<int>(slot) + 1);
        EXPECT_EQ(g_window_slots[slot].used, used);
    }
}

TEST_F(FourWindows, DuringAPairTheSettingsAreThatWindows)
{
    // Slot 2 holds window 3, so its tab "v3" comes into the globals and window 1's "v1" goes into
    // the slot.
    swap_window_state(2);
    EXPECT_STREQ(g_settings.tab, "v3");
    EXPECT_STREQ(g_window_slots[2].settings.tab, "v1");
    EXPECT_EQ(g_window_slots[2].used, 1);
    EXPECT_EQ(g_live_view.design_name, "design-3");
    // model_text gives a window ten player rows per window number, so 10 rows mean window 1's
    // model; window 3's would have 30.
    EXPECT_EQ(g_window_slots[2].live_view.player_rows.size(), 10u);
    swap_window_state(2);
}

TEST_F(FourWindows, EveryFrameEndsUnswapped)
{
    // Frames as the driver runs them: window 1 (index 0) and each window in use between a pair, with
    // the drawing changing the state in between; afterwards the globals hold window 1 again.
    std::mt19937 rng(3);
    // The generator has a fixed seed, so each run draws the same windows in the same order.
    for (int frame = 0; frame < 50; ++frame) {
        for (uint32_t slot = 0; slot <= 3; ++slot) {
            // Slot 3 is the one not in use; it is still drawn in roughly one frame of four, so
            // that its pair is exercised too. The random number is taken just for such a slot,
            // since the test stops at the first false condition.
            if (slot != 0 && !g_window_slots[slot].used && rng() % 4 != 0)
                continue;
            // For slot 0 both calls of the pair do nothing, so window 1 is drawn straight from the
            // globals and g_active_window stays 0, which equals the slot here as well.
            swap_window_state(slot);
            EXPECT_EQ(g_active_window, static_cast<int32_t>(slot));
            // These changes belong to whichever window is in the globals and travel into its slot
            // with the second swap. That is why the end of the test compares the tab, the design
            // name and x, which the frames leave alone, and not the whole state.
            ++g_live_seq_handled;
            g_bar_anim["drawn"] = 1.0f;
            swap_window_state(slot);
            EXPECT_EQ(g_active_window, 0);
        }
    }
    EXPECT_EQ(g_active_window, 0);
    EXPECT_STREQ(g_settings.tab, "v1");
    EXPECT_EQ(g_live_view.design_name, "design-1");
    // fill_settings sets x to 100 times the window number, so slot 1 must show 200 and slot 3 must
    // show 400.
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(g_window_slots[slot].settings.x, 100.0f * (slot + 1));
}

TEST(WindowSwap, EmptyAndFilledBarMapsStayValid)
{
    // This test does not use the fixture, so it brings the index and the slots to a known start
    // itself.
    g_active_window = 0;
    reset_window_slots();
    swap_window_state(1); // two empty maps
    swap_window_state(1);
    g_bar_anim["a"] = 0.5f;
    swap_window_state(1); // filled into the slot, empty into the globals
    EXPECT_TRUE(g_bar_anim.empty());
    g_bar_anim["b"] = 0.25f;
    EXPECT_EQ(g_window_slots[1].bar_anim.size(), 1u);
    // The slot's map is changed directly while it holds window 1's entries, so it now has "a" and
    // "c" while the globals have "b"; the next swap must exchange the two contents whole.
    g_window_slots[1].bar_anim["c"] = 0.75f;
    swap_window_state(1);
    EXPECT_EQ(g_bar_anim, (BarAnimMap{{"a", 0.5f}, {"c", 0.75f}}));
    EXPECT_EQ(g_window_slots[1].bar_anim, (BarAnimMap{{"b", 0.25f}}));
    // Both maps become empty again after having held entries, one through clear and one by erasing
    // its last key, and a further pair must cope with that too.
    g_bar_anim.clear();
    g_window_slots[1].bar_anim.erase("b");
    swap_window_state(1);
    swap_window_state(1);
    EXPECT_TRUE(g_bar_anim.empty());
    EXPECT_TRUE(g_window_slots[1].bar_anim.empty());
    reset_window_slots();
}

// [SECTION] Fresh slots and new windows

TEST(WindowRecords, FreshSlotHasTheDefaults)
{
    // The record is built by its default constructor alone, without reset_window_slot, so the
    // constructor must give the same values as fresh_window_settings.
    const MeterWindowRecord r;
    EXPECT_EQ(r.used, 0);
    EXPECT_EQ(settings_text(r.settings), settings_text(fresh_window_settings()));
    // Fixed numbers pin two of the defaults, because the text comparison would still pass if both
    // of its sides changed together.
    EXPECT_EQ(r.settings.x, 150.0f);
    EXPECT_EQ(r.settings.h, 360.0f);
    EXPECT_EQ(r.fight_selection, -1);
    EXPECT_EQ(r.phase_selection, -1);
    EXPECT_EQ(r.death_selection, -1);
    EXPECT_TRUE(r.live_view == LiveViewModel{});
    EXPECT_EQ(r.level_state.level, 1);
    EXPECT_EQ(r.level_state.shown_picture, -1);
    EXPECT_EQ(r.level_state.previous_picture, -1);
    EXPECT_EQ(r.level_state.switch_time, 0u);
    EXPECT_EQ(r.pos_reset_pending, 1);
    EXPECT_EQ(r.size_reset_pending, 1);
}

TEST_F(FourWindows, ResetGivesBackFreshSlotsAndWindowOne)
{
    // Slot 2 was in use and held window 3; its neighbour in slot 1 must keep window 2.
    reset_window_slot(2);
    EXPECT_EQ(g_window_slots[2].used, 0);
    EXPECT_TRUE(g_window_slots[2].selected_player.empty());
    EXPECT_EQ(settings_text(g_window_slots[2].settings), settings_text(fresh_window_settings()));
    expect_record_is(g_window_slots[1], 2);

    // While slot 1 is swapped in it holds window 1's state, so a reset at that moment would throw
    // away window 1 and not window 2.
    swap_window_state(1);
    reset_window_slot(1); // swapped in: refused
    swap_window_state(1);
    expect_record_is(g_window_slots[1], 2);

    // This call also clears window 1's state in the globals. The settings in g_settings are not
    // among the checks; the fixture resets them with a call of its own.
    reset_window_slots();
    EXPECT_EQ(g_window_slots[1].used, 0);
    EXPECT_TRUE(g_live_view == LiveViewModel{});
    EXPECT_EQ(g_fight_selection, -1);
    EXPECT_EQ(g_level_state.level, 1);
    EXPECT_TRUE(g_bar_anim.empty());
    EXPECT_EQ(g_pos_reset_pending, 1);
}

TEST(WindowRecords, NewWindowFromWindowOne)
{
    g_active_window = 0;
    reset_settings_to_defaults();
    reset_window_slots();
    fill_current(1);
    g_settings.x = 100;
    g_settings.y = 100;
    // A column order and an opacity that fill_current does not set are added, so that their copy
    // can be checked.
    std::strcpy(g_settings.bord, "1,0,2,3,4,5,6,7,8,9,10,11");
    g_settings.opacity = 0.5f;
    ASSERT_TRUE(open_window_from_current(2));
    const MeterWindowRecord& r = g_window_slots[2];
    EXPECT_EQ(r.used, 1);
    // The new window is shifted by 36 in both directions: 100 + 36 = 136.
    EXPECT_EQ(r.settings.x, 136.0f);
    EXPECT_EQ(r.settings.y, 136.0f);
    EXPECT_EQ(r.settings.w, g_settings.w);
    EXPECT_EQ(r.settings.h, g_settings.h);
    EXPECT_STREQ(r.settings.tab, "v1");
    EXPECT_STREQ(r.settings.bord, g_settings.bord);
    EXPECT_EQ(r.settings.opacity, 0.5f);
    // fill_settings gives window 1 the frame 10 + 1 = 11, and the new window takes it over.
    EXPECT_EQ(r.settings.frame, 11);
    // The source has "1,1,1" here and "1r" as its link, so an empty text proves that neither was
    // copied.
    EXPECT_STREQ(r.settings.bcw, "") << "boon column widths start empty";
    EXPECT_STREQ(r.settings.dk, "") << "no dock link";
    EXPECT_EQ(r.settings.au, 0);
    EXPECT_EQ(r.settings.ce, 0);
    EXPECT_EQ(r.settings.locked, 0);
    EXPECT_EQ(r.settings.visible, 1);
    // The fight and phase selections come along (1 and 20 + 1 = 21), while the death selection 31
    // and the selected player and skill do not.
    EXPECT_EQ(r.fight_selection, 1);
    EXPECT_EQ(r.phase_selection, 21);
    EXPECT_EQ(r.death_selection, -1);
    EXPECT_TRUE(r.selected_player.empty());
    EXPECT_TRUE(r.selected_skill.empty());
    EXPECT_TRUE(r.view_key.empty());
    EXPECT_TRUE(r.live_view == LiveViewModel{});
    EXPECT_TRUE(r.bar_anim.empty());
    EXPECT_EQ(r.level_state.level, 1);
    EXPECT_EQ(r.pos_reset_pending, 1);
    // Window 1 has 0 in this flag, so the 1 is the new window's own value and not a copy.
    EXPECT_EQ(r.size_reset_pending, 1);
    EXPECT_EQ(g_settings.x, 100.0f) << "the window it came from is unchanged";
    reset_window_slots();
    reset_settings_to_defaults();
}

// Every copied field holds a value unlike the fresh slot's, so a field the copy drops shows; every
// field not copied does too, so a field copied by mistake shows.
TEST(WindowRecords, NewWindowTakesEveryCopiedFieldAndNothingElse)
{
    g_active_window = 0;
    reset_settings_to_defaults();
    reset_window_slots();
    WindowSettings& s = g_settings;
    s.visible = 0;
    s.locked = 1;
    s.clickthru = 0;
    s.opacity = 0.4f;
    s.x = 100;
    s.y = 50;
    s.w = 333;
    s.h = 222;
    std::strcpy(s.tab, "boon");
    std::strcpy(s.metric, "total");
    std::strcpy(s.scope, "all");
    std::strcpy(s.bmode, "gen");
    std::strcpy(s.wmode, "wv");
    s.bhide = 5;
    s.bamps = 3;
    s.bgo = 1;
    std::strcpy(s.bcw, "90,50,50,50,50,50,50,50,50,50,50,50,50");
    std::strcpy(s.bord, "1,0,2,3,4,5,6,7,8,9,10,11");
    s.bbg = 7;
    s.bfg = 8;
    s.bbar = 1;
    s.top = 5;
    s.grp = 1;
    s.who = 1;
    s.hl = 2;
    s.bcol = 2;
    s.mini = 1;
    s.orient = 1;
    s.sort = 2;
    s.frame = 2;
    std::strcpy(s.dk, "1r");
    s.au = 2;
    s.ce = 1;
    g_fight_selection = 3;
    g_phase_selection = 2;
    g_death_selection = 4;
    g_selected_player = "1234";
    g_selected_skill = "5678";

    ASSERT_TRUE(open_window_from_current(1));
    // The expectation starts from fresh settings and gets only what is copied. visible, locked,
    // bcw, dk, au and ce are left out on purpose: the source has other values there, and the new
    // window must show the fresh ones.
    WindowSettings expected = fresh_window_settings();
    expected.clickthru = 0;
    expected.opacity = 0.4f;
    // x and y start from different values, 100 and 50, so 136 and 86 also show that the two are
    // not mixed up.
    expected.x = 136;
    expected.y = 86;
    expected.w = 333;
    expected.h = 222;
    std::strcpy(expected.tab, "boon");
    std::strcpy(expected.metric, "total");
    std::strcpy(expected.scope, "all");
    std::strcpy(expected.bmode, "gen");
    std::strcpy(expected.wmode, "wv");
    expected.bhide = 5;
    expected.bamps = 3;
    expected.bgo = 1;
    std::strcpy(expected.bord, "1,0,2,3,4,5,6,7,8,9,10,11");
    expected.bbg = 7;
    expected.bfg = 8;
    expected.bbar = 1;
    expected.top = 5;
    expected.grp = 1;
    expected.who = 1;
    expected.hl = 2;
    expected.bcol = 2;
    expected.mini = 1;
    expected.orient = 1;
    expected.sort = 2;
    expected.frame = 2;
    const MeterWindowRecord& r = g_window_slots[1];
    EXPECT_EQ(settings_text(r.settings), settings_text(expected));
    EXPECT_EQ(r.fight_selection, 3);
    EXPECT_EQ(r.phase_selection, 2);
    EXPECT_EQ(r.death_selection, -1);
    EXPECT_TRUE(r.selected_player.empty());
    EXPECT_TRUE(r.selected_skill.empty());
    reset_window_slots();
    reset_settings_to_defaults();
}

TEST_F(FourWindows, NewWindowFromASwappedInWindow)
{
    // Window 4's state is cleared out of slot 3 first, so what is found there later can come only
    // from the new window.
    reset_window_slot(3);
    swap_window_state(1); // window 2 is being drawn
    EXPECT_FALSE(open_window_from_current(1)) << "the slot swapped in holds window 1 now";
    EXPECT_FALSE(open_window_from_current(0));
    EXPECT_FALSE(open_window_from_current(4));
    // The current window is now window 2, so the new one is made from its state and not from
    // window 1's.
    ASSERT_TRUE(open_window_from_current(3));
    swap_window_state(1);
    EXPECT_EQ(g_window_slots[3].settings.x, 200.0f + 36.0f);
    EXPECT_STREQ(g_window_slots[3].settings.tab, "v2");
    expect_current_is(1);
}

// [SECTION] Record move and release

TEST_F(FourWindows, MoveRecordTakesEverythingAndEmptiesTheSource)
{
    MeterWindowRecord temp;
    move_window_record(temp, g_window_slots[3]);
    expect_record_is(temp, 4);
    const MeterWindowRecord& source = g_window_slots[3];
    // The standard leaves a moved-from string valid but with unspecified content, so being empty
    // is a promise of move_window_record itself.
    EXPECT_TRUE(source.selected_player.empty());
    EXPECT_TRUE(source.selected_skill.empty());
    EXPECT_TRUE(source.view_key.empty());
    EXPECT_TRUE(source.bar_anim.empty());
    EXPECT_TRUE(source.live_view.player_rows.empty());
    EXPECT_EQ(source.fight_selection, 4) << "plain fields are copied";
    // The way back fills a record that was just emptied; the whole of window 4 must arrive again.
    move_window_record(g_window_slots[3], temp);
    expect_record_is(g_window_slots[3], 4);
    // The second move has already emptied temp, so this releases a record that has given its
    // contents away.
    destroy_window_record(temp);
    EXPECT_TRUE(temp.live_view.detail_series.empty());
}
