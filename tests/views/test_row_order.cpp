// Row selection and order of the value views (own subgroup, `grp`, `top`, `sort`) and what a click on
// a player opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "views/row_order.h"

namespace {

// One player row: name, subgroup, specialisation, self flag.
struct RowSpec {
    const char* name;
    int32_t subgroup;
    const char* spec;
    bool self;
};

// The functions under test read and write globals (g_live_view, g_settings, the player window
// state), so the fixture resets them around every test. A test then only sets the values it
// depends on.
class RowOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_settings_to_defaults();
        init_live_view_model(g_live_view);
        reset_view_services();
        g_selected_player.clear();
        g_requery_all = 0;
    }
    // Repeats most of the resets so that rows, settings and counters from the last test don't leak
    // into other suites in the same process.
    void TearDown() override
    {
        init_live_view_model(g_live_view);
        reset_view_services();
        reset_settings_to_defaults();
        // SetUp does not assign this one itself. One click test sets it to 1, while the test for
        // the taken tab expects the window to open at 0.
        g_active_window = 0;
        g_requery_all = 0;
    }

    // Replaces the whole player list, so a test can call it repeatedly. Ids run from "100" in list
    // order, and the order given here is the order that ranks are counted in.
    static void rows(const std::vector<RowSpec>& specs)
    {
        g_live_view.player_rows.clear();
        int id = 100;
        for (const RowSpec& s : specs) {
            PlayerRow r;
            r.id = std::to_string(id++);
            r.name = s.name;
            r.subgroup = s.subgroup;
            r.spec = s.spec;
            r.is_self = s.self;
            g_live_view.player_rows.push_back(r);
        }
    }
    // "name:rank" for every chosen row, in list order.
    static std::string shown(const ValueRowSelection& sel)
    {
        std::string out;
        // rank_index is zero-based, so 1 is added for display. A gap in the printed ranks, as in
        // "a:1 me:4", shows that rows were cut between the two.
        for (const RankedRow& r : sel.rows)
            out += (out.empty() ? "" : " ") + r.row->name + ":" + std::to_string(r.rank_index + 1);
        return out;
    }
};

} // namespace

// [SECTION] Own subgroup

TEST_F(RowOrderTest, OwnSubgroupComesFromTheFirstListWithASelfRow)
{
    // With all lists empty there is no self row, and -1 stands for an unknown subgroup.
    EXPECT_EQ(find_own_subgroup(), -1);

    // The lists are filled from the lowest precedence to the highest without removing earlier
    // ones. Each new expected value therefore proves that the added list overrides those before
    // it: raid check 4, defence 3, boons 2, player rows 5.
    RaidCheckRow rc;
    rc.is_self = 1;
    rc.subgroup = 4;
    g_live_view.raid_check_rows.push_back(rc);
    EXPECT_EQ(find_own_subgroup(), 4);

    DefenceRow dr;
    dr.is_self = 1;
    dr.subgroup = 3;
    g_live_view.defence_rows.push_back(dr);
    EXPECT_EQ(find_own_subgroup(), 3);

    BoonRow br;
    br.subgroup = 9; // not self: skipped
    g_live_view.boon_rows.push_back(br);
    br.is_self = 1;
    br.subgroup = 2;
    g_live_view.boon_rows.push_back(br);
    EXPECT_EQ(find_own_subgroup(), 2);

    // The self row comes second on purpose: the search has to pass "a" with subgroup 1 and return
    // 5.
    rows({{"a", 1, "", false}, {"me", 5, "", true}});
    EXPECT_EQ(find_own_subgroup(), 5);
}

TEST_F(RowOrderTest, GroupFilterKeepsEverythingWhileTheOwnSubgroupIsUnknown)
{
    // The arguments are the row's subgroup, the own subgroup and the grp setting. A row is dropped
    // only when grp is on, the own subgroup is known and the two differ, as in 3 against 2 below.
    EXPECT_TRUE(keeps_row_in_group(3, -1, 1));
    EXPECT_TRUE(keeps_row_in_group(3, 2, 0));
    EXPECT_FALSE(keeps_row_in_group(3, 2, 1));
    EXPECT_TRUE(keeps_row_in_group(2, 2, 1));
}

// [SECTION] Selection: grp and top

TEST_F(RowOrderTest, SelectionCases)
{
    struct Case {
        const char* what;
        std::vector<RowSpec> rows;
        uint8_t grp;
        int32_t top;
        const char* shown;
        bool appended;
    };
    const std::vector<RowSpec> seven_self_at_7 = {{"a", 1, "", false}, {"b", 1, "", false}, {"c", 1, "", false},
                                                  {"d", 1, "", false}, {"e", 1, "", false}, {"f", 1, "", false},
                                                  {"me", 1, "", true}};
    // Filtering comes first, then ranking, then the cut. In the last case z is dropped by grp,
    // leaving a, b, c and me with ranks 1 to 4; top 2 keeps a and b, and me is appended with rank
    // 4.
    const Case cases[] = {
        {"no settings: every row in text order", {{"a", 1, "", false}, {"b", 2, "", false}}, 0, 0, "a:1 b:2", false},
        {"grp without any self row: no filtering", {{"a", 1, "", false}, {"b", 2, "", false}}, 1, 0, "a:1 b:2", false},
        {"grp, own 2: ranks count the kept rows only",
         {{"a", 1, "", false}, {"b", 2, "", false}, {"me", 2, "", true}, {"d", 3, "", false}},
         1, 0, "b:1 me:2", false},
        {"top 3, self 3rd: nothing appended",
         {{"a", 1, "", false}, {"b", 1, "", false}, {"me", 1, "", true}, {"d", 1, "", false}},
         0, 3, "a:1 b:2 me:3", false},
        {"top 3, self 4th (first behind the cut): appended",
         {{"a", 1, "", false}, {"b", 1, "", false}, {"c", 1, "", false}, {"me", 1, "", true}, {"e", 1, "", false}},
         0, 3, "a:1 b:2 c:3 me:4", true},
        {"top 5, self 7th: appended with its rank", seven_self_at_7, 0, 5, "a:1 b:2 c:3 d:4 e:5 me:7", true},
        {"top not below the row count: no cut", seven_self_at_7, 0, 7, "a:1 b:2 c:3 d:4 e:5 f:6 me:7", false},
        {"top 2 without a self row behind the cut", {{"a", 1, "", false}, {"b", 1, "", false}, {"c", 1, "", false}},
         0, 2, "a:1 b:2", false},
        {"two self rows behind the cut: the last wins",
         {{"a", 1, "", false}, {"x", 1, "", true}, {"y", 1, "", true}}, 0, 1, "a:1 y:3", true},
        {"negative top means no cut", {{"a", 1, "", false}, {"b", 1, "", false}}, 0, -4, "a:1 b:2", false},
        {"grp and top together",
         {{"a", 2, "", false}, {"z", 1, "", false}, {"b", 2, "", false}, {"c", 2, "", false}, {"me", 2, "", true}},
         1, 2, "a:1 b:2 me:4", true},
    };
    for (const Case& c : cases) {
        rows(c.rows);
        // Both settings are written on every pass, so no case inherits a value from the one
        // before.
        g_settings.grp = c.grp;
        g_settings.top = c.top;
        const ValueRowSelection sel = select_value_rows();
        EXPECT_EQ(shown(sel), c.shown) << c.what;
        EXPECT_EQ(sel.self_appended, c.appended) << c.what;
    }
}

// The own subgroup need not come from the player rows. Here the defence list supplies 2, the
// players are in 1 and 3, and the result is empty. That differs from an unknown subgroup, which
// keeps every row.
TEST_F(RowOrderTest, GroupKnownOnlyFromAnotherListLeavesNoRow)
{
    rows({{"a", 1, "", false}, {"b", 3, "", false}});
    DefenceRow dr;
    dr.is_self = 1;
    dr.subgroup = 2;
    g_live_view.defence_rows.push_back(dr);
    g_settings.grp = 1;
    EXPECT_TRUE(select_value_rows().rows.empty());
}

TEST_F(RowOrderTest, SelectionReusesItsListAndClearsTheFlag)
{
    rows({{"a", 1, "", false}, {"b", 1, "", false}, {"me", 1, "", true}});
    g_settings.top = 1;
    ValueRowSelection sel;
    // The first call yields a and the appended me, with the flag set. The second call fills the
    // same object, so leftover rows or a stale flag would show up in the checks below.
    select_value_rows(sel);
    ASSERT_TRUE(sel.self_appended);
    g_settings.top = 0;
    select_value_rows(sel);
    EXPECT_FALSE(sel.self_appended);
    EXPECT_EQ(shown(sel), "a:1 b:2 me:3");
}

// [SECTION] Order: sort

TEST_F(RowOrderTest, SortCases)
{
    struct Case {
        const char* what;
        std::vector<RowSpec> rows;
        int32_t sort;
        int32_t top;
        const char* shown;
    };
    // Ranks stay those of the value order, so sorting moves "d:4" to the front without renumbering
    // it. Specialisations compare as unsigned bytes: "Re" precedes "Reaper", uppercase precedes
    // lowercase, and the 0xC3 lead byte lands after all ASCII letters.
    const Case cases[] = {
        {"sort 0 keeps the text order", {{"a", 3, "Z", false}, {"b", 1, "A", false}}, 0, 0, "a:1 b:2"},
        {"sort 1: subgroup, ties in value order",
         {{"a", 1, "", false}, {"b", 2, "", false}, {"c", 1, "", false}, {"d", 0, "", false}}, 1, 0,
         "d:4 a:1 c:3 b:2"},
        {"sort 2: specialisation byte-wise, a prefix and the empty text first",
         {{"a", 1, "Reaper", false}, {"b", 1, "Re", false}, {"c", 1, "", false}, {"d", 1, "reaper", false},
          {"e", 1, "\xC3\x84sthet", false}, {"f", 1, "Reaper", false}},
         2, 0, "c:3 b:2 a:1 f:6 d:4 e:5"},
        {"any other value sorts by specialisation", {{"a", 1, "Z", false}, {"b", 1, "A", false}}, -3, 0, "b:2 a:1"},
        {"top 3, self 7th, sort 2: the cut sorted, the own row last with rank 7",
         {{"a", 1, "Mirage", false}, {"b", 1, "Druid", false}, {"c", 1, "Weaver", false}, {"d", 1, "A", false},
          {"e", 1, "A", false}, {"f", 1, "A", false}, {"me", 1, "Aaa", true}},
         2, 3, "b:2 a:1 c:3 me:7"},
    };
    for (const Case& c : cases) {
        rows(c.rows);
        g_settings.top = c.top;
        g_settings.sort = c.sort;
        ValueRowSelection sel = select_value_rows();
        // The appended flag doubles as the keep-last argument. In the top 3 case "Aaa" would sort
        // before "Druid", yet me stays at the end.
        reorder_value_rows(sel.rows, sel.self_appended);
        EXPECT_EQ(shown(sel), c.shown) << c.what;
    }
}

TEST_F(RowOrderTest, KeepLastHoldsTheLastElementAndShortListsStay)
{
    rows({{"a", 3, "", false}, {"b", 2, "", false}, {"c", 1, "", false}});
    ValueRowSelection sel = select_value_rows();
    // The third argument gives the sort mode directly instead of through g_settings.sort. By
    // subgroup c would come first, but keep-last pins it, so only a and b change places.
    reorder_value_rows(sel.rows, true, 1);
    EXPECT_EQ(shown(sel), "b:2 a:1 c:3");

    // A single row must come through unchanged.
    rows({{"a", 3, "", false}});
    sel = select_value_rows();
    reorder_value_rows(sel.rows, false, 1);
    EXPECT_EQ(shown(sel), "a:1");
}

// [SECTION] Opening a player

TEST_F(RowOrderTest, ClickWithPwclickSelectsThePlayerForTheDrillDown)
{
    g_settings.pwclick = 1;
    open_player_from_row("4711");
    EXPECT_EQ(g_selected_player, "4711");
    // With pwclick at 1 the click only sets the drill-down selection: the player window keeps no
    // owner and no requery is requested.
    EXPECT_EQ(g_player_window_owner, -1);
    EXPECT_EQ(g_requery_all, 0);
}

TEST_F(RowOrderTest, ClicksOpenThePlayerWindowAndMoveItToTheClickedWindow)
{
    // Starts with the player window owned by window 2 and a comparison set, so the click in window
    // 1 has to move the owner and clear the comparison.
    g_player_window_owner = 2;
    g_player_window_compare = "77";
    g_active_window = 1;

    open_player_from_row("100");
    EXPECT_EQ(g_player_window_owner, 1);
    EXPECT_EQ(g_player_window_player, "100");
    EXPECT_EQ(g_player_window_compare, "");
    EXPECT_EQ(g_player_window_tab, 0);
    EXPECT_EQ(g_requery_all, 1) << "a new owner changes two windows' paths";
    EXPECT_TRUE(g_selected_player.empty());

    g_requery_all = 0;
    // Window 1 already owns the player window, so the owner stays the same and the requery flag
    // remains 0.
    open_player_from_row("101");
    EXPECT_EQ(g_player_window_player, "101");
    EXPECT_EQ(g_requery_all, 0) << "the second click only changes the player";
}

TEST_F(RowOrderTest, ClickInTakenOpensTheErlittenTab)
{
    // The clicked view's tab name picks the tab that the player window opens on: "taken" leads to
    // 4, whereas the previous test, which sets no tab, expects 0.
    std::snprintf(g_settings.tab, sizeof(g_settings.tab), "%s", "taken");
    open_player_from_row("5");
    EXPECT_EQ(g_player_window_tab, 4);
    EXPECT_EQ(g_player_window_owner, 0);
    EXPECT_EQ(g_requery_all, 1);
}
