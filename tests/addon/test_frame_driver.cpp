// The per-frame driver in headless frames behind the test loader, with a manual clock: hiding,
// the bind requests, autosave timing, the row-gap migration, the poll mask and the state swap around
// every window.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/window_records.h"
#include "meter/meter_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/companion_link.h"
#include "tests/support/fixtures.h"

namespace {

class FrameDriver : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
        nexus = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
        set_u32(k_mumble_ui_tick, 1);
        set_u32(k_mumble_map_id, 1062);
        nexus->is_gameplay = 1;
        load();
    }
    void set_u32(size_t offset, uint32_t v) { std::memcpy(mumble + offset, &v, 4); }
    void frame(uint64_t advance_ms = 16)
    {
        platform::manual_clock().advance(advance_ms);
        test_loader_frame(loader);
        EXPECT_EQ(g_active_window, 0) << "a frame ends with no window swapped in";
    }
    static bool drawn(int32_t index)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(meter_window_name(index));
        return w && w->LastFrameActive == ImGui::GetFrameCount();
    }
    std::string ini() const { return platform::join_path(loader->addon_dir, "fenster.ini"); }
    uint8_t* mumble = nullptr;
    LoaderLinkBlock* nexus = nullptr;
};

void use_slot(int32_t slot, float x, bool visible = true)
{
    g_window_slots[slot].used = 1;
    g_window_slots[slot].settings.x = x;
    g_window_slots[slot].settings.visible = visible;
}

} // namespace

TEST_F(FrameDriver, FourWindowsEachDrawnWithTheirOwnState)
{
    g_settings.x = 100;
    use_slot(1, 210);
    use_slot(2, 320);
    use_slot(3, 430);
    frame();
    frame();
    const float expected[4] = {100, 210, 320, 430};
    for (int32_t i = 0; i < 4; ++i) {
        ImGuiWindow* w = ImGui::FindWindowByName(meter_window_name(i));
        ASSERT_NE(w, nullptr) << "window " << i + 1;
        EXPECT_TRUE(drawn(i));
        EXPECT_FLOAT_EQ(w->Pos.x, expected[i]) << "window " << i + 1 << " was drawn with another window's state";
    }
    EXPECT_FLOAT_EQ(g_settings.x, 100);
    EXPECT_FLOAT_EQ(g_window_slots[2].settings.x, 320);
}

TEST_F(FrameDriver, PollMaskAndFirstVisibleWindow)
{
    use_slot(1, 200, false);
    use_slot(2, 300, true);
    g_settings.visible = 0;
    std::strcpy(g_window_slots[2].settings.tab, "dmg");
    frame();
    EXPECT_EQ(g_poll_mask.load(), 0b0100u);
    EXPECT_EQ(g_side_feed_window, 2);
    EXPECT_EQ(g_first_damage_window, 2);
    g_settings.visible = 1;
    std::strcpy(g_settings.tab, "taken");
    frame();
    EXPECT_EQ(g_poll_mask.load(), 0b0101u);
    EXPECT_EQ(g_side_feed_window, 0);
    EXPECT_EQ(g_first_damage_window, 2);
    g_window_slots[2].used = 0;
    frame();
    EXPECT_EQ(g_poll_mask.load(), 0b0001u) << "a slot not in use is never polled";
    EXPECT_EQ(g_first_damage_window, -1);
}

TEST_F(FrameDriver, ToggleAndLockBindsAreTakenOnce)
{
    use_slot(1, 200, true);
    g_settings.visible = 0;
    test_loader_invoke_bind(loader, "QEL_LIVE_TOGGLE", false);
    frame();
    EXPECT_EQ(g_settings.visible, 0) << "window 2 was visible: the toggle hides all";
    EXPECT_EQ(g_window_slots[1].settings.visible, 0);
    frame();
    EXPECT_EQ(g_settings.visible, 0) << "taken once";
    test_loader_invoke_bind(loader, "QEL_LIVE_TOGGLE", false);
    frame();
    EXPECT_EQ(g_settings.visible, 1);
    EXPECT_EQ(g_window_slots[1].settings.visible, 1);

    test_loader_invoke_bind(loader, "QEL_LIVE_LOCK", false);
    frame();
    EXPECT_EQ(g_settings.locked, 1);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(g_window_slots[i].settings.locked, 1) << "every slot, used or not";
    frame();
    EXPECT_EQ(g_settings.locked, 1);
}

TEST_F(FrameDriver, HiddenOutsideGameplayAndOnTheMapButNotWithOptionsOpen)
{
    g_settings.gp_hide = 1;
    g_settings.map_hide = 1;
    frame();
    EXPECT_TRUE(drawn(0));
    nexus->is_gameplay = 0; // gameplay was seen once: now it is a loading screen or character select
    frame();
    EXPECT_FALSE(drawn(0));
    EXPECT_EQ(g_window_alpha[0], 0.0f);
    g_options_open = 1;
    frame();
    EXPECT_TRUE(drawn(0)) << "nothing is hidden while the options window is open";
    g_options_open = 0;
    nexus->is_gameplay = 1;
    set_u32(k_mumble_ui_state, 1); // map open
    frame();
    EXPECT_FALSE(drawn(0));
    g_settings.map_hide = 0;
    frame();
    EXPECT_TRUE(drawn(0));
}

TEST_F(FrameDriver, FrozenTickHidesWithoutLoaderBlock)
{
    g_nexus_link = nullptr;
    loader->data_links.erase("DL_NEXUS_LINK");
    g_settings.gp_hide = 1;
    frame();
    set_u32(k_mumble_ui_tick, 2);
    frame();
    EXPECT_TRUE(drawn(0)) << "the tick just changed";
    frame(1500);
    EXPECT_TRUE(drawn(0)) << "frozen for 1500 ms";
    frame(1);
    EXPECT_FALSE(drawn(0)) << "frozen for 1501 ms";
    set_u32(k_mumble_ui_tick, 3);
    frame();
    EXPECT_TRUE(drawn(0));
}

TEST_F(FrameDriver, AutosaveOnceAfterTheLastChangeIsOlderThan1500Ms)
{
    frame();
    frame(2000); // the load's row-gap migration saved once
    platform::delete_file(ini());
    const uint64_t t = platform::tick_ms64();
    g_settings.au_dly = 5;
    mark_settings_dirty();
    frame(1000);
    g_settings.au_dly = 6;
    mark_settings_dirty();
    while (platform::tick_ms64() < t + 2500) {
        frame(100);
        ASSERT_FALSE(platform::stat_file(ini()).exists) << "saved early at +" << platform::tick_ms64() - t;
    }
    frame(1);
    ASSERT_TRUE(platform::stat_file(ini()).exists);
    std::string text;
    ASSERT_TRUE(platform::read_file(ini(), text));
    EXPECT_NE(text.find("\nau_dly=6\n"), std::string::npos);
    platform::delete_file(ini());
    for (int i = 0; i < 30; ++i)
        frame(100);
    EXPECT_FALSE(platform::stat_file(ini()).exists) << "written once";
}

TEST_F(FrameDriver, FreshInstallFoldsTheItemSpacingIntoTheRowGaps)
{
    ASSERT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.y, 4.0f);
    frame();
    EXPECT_EQ(g_settings.rowgap, 5);
    EXPECT_EQ(g_settings.crowgap, 7);
    EXPECT_EQ(g_settings.gapv, 1);
    frame(1600);
    std::string text;
    ASSERT_TRUE(platform::read_file(ini(), text));
    EXPECT_NE(text.find("\nrowgap=5\n"), std::string::npos);
    EXPECT_NE(text.find("\ncrowgap=7\n"), std::string::npos);
    EXPECT_NE(text.find("\ngapv=1\n"), std::string::npos);
    frame();
    EXPECT_EQ(g_settings.rowgap, 5) << "converted once";
}

TEST_F(FrameDriver, BusyKeepsTheAutoHideDelay)
{
    g_settings.au_dly = 8;
    set_u32(k_mumble_ui_state, 1u << 6); // in combat
    frame();
    EXPECT_EQ(g_in_combat, 1);
    EXPECT_EQ(g_auto_hide_until_ms, platform::tick_ms64() + 8000);
    const uint64_t until = g_auto_hide_until_ms;
    set_u32(k_mumble_ui_state, 0);
    frame(500);
    EXPECT_EQ(g_auto_hide_until_ms, until);
}

TEST_F(FrameDriver, MapChangeRebuildsRequestsInTheSameFrame)
{
    frame();
    EXPECT_EQ(g_map_id, 1062u);
    set_u32(k_mumble_map_id, 1155);
    frame();
    EXPECT_EQ(g_map_id, 1155u);
    EXPECT_EQ(g_requery_all, 0);
    set_u32(k_mumble_ui_tick, 0); // the game is not running
    frame();
    EXPECT_EQ(g_map_id, 0u);
    EXPECT_EQ(g_game_running, 0);
}

TEST_F(FrameDriver, NewAndCloseWindowRequests)
{
    frame();
    g_new_window_request = 0;
    frame();
    EXPECT_EQ(g_window_slots[1].used, 1);
    EXPECT_FLOAT_EQ(g_window_slots[1].settings.x, g_settings.x + 36);
    EXPECT_EQ(g_new_window_request, -1);
    for (int i = 0; i < 3; ++i) {
        g_new_window_request = 0;
        frame();
    }
    EXPECT_EQ(g_window_slots[3].used, 1) << "no fourth free slot: dropped";
    g_close_window_request = 0;
    frame();
    EXPECT_EQ(g_close_window_request, -1) << "window 1 cannot be closed";
    g_close_window_request = 2;
    g_options_window = 2;
    frame();
    EXPECT_EQ(g_window_slots[2].used, 0);
    EXPECT_EQ(g_options_window, 0);
}

TEST_F(FrameDriver, CompetitiveMapByMapType)
{
    struct Case {
        uint32_t type;
        uint8_t competitive;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {5, 0},  {6, 1},  {7, 0},
                          {8, 1}, {9, 1}, {12, 1}, {15, 1}, {16, 0}, {17, 0}, {18, 1}, {19, 0}};
    for (const Case& c : cases) {
        set_u32(k_mumble_map_type, c.type);
        frame();
        EXPECT_EQ(g_competitive_map, c.competitive) << "map type " << c.type;
    }
    set_u32(k_mumble_map_type, 18);
    set_u32(k_mumble_ui_tick, 0);
    frame();
    EXPECT_EQ(g_competitive_map, 0) << "the game is not running";
}

TEST_F(FrameDriver, RowGapMigrationRoundsTheSpacingHalvesAwayFromZero)
{
    struct Case {
        float spacing;
        int32_t crowgap_before;
        int32_t rowgap, crowgap;
    };
    const Case cases[] = {
        {4.0f, -1, 5, 7},   {4.5f, -1, 6, 8},  {4.49f, -1, 5, 7}, {2.5f, -1, 4, 6},
        {-0.5f, -1, 0, 2},  {30.0f, -1, 20, 20}, {4.5f, 4, 6, 4},
    };
    ImGuiStyle& style = ImGui::GetStyle();
    const float kept = style.ItemSpacing.y;
    for (const Case& c : cases) {
        style.ItemSpacing.y = c.spacing;
        g_settings.gapv = 0;
        g_settings.rowgap = 1;
        g_settings.crowgap = c.crowgap_before;
        frame();
        EXPECT_EQ(g_settings.rowgap, c.rowgap) << "spacing " << c.spacing;
        EXPECT_EQ(g_settings.crowgap, c.crowgap) << "spacing " << c.spacing << ", crowgap " << c.crowgap_before;
        EXPECT_EQ(g_settings.gapv, 1);
    }
    style.ItemSpacing.y = kept;
}

TEST_F(FrameDriver, HiddenFramesStillSaveAndARequestServedFirstPostponesTheSave)
{
    g_settings.gp_hide = 1;
    frame();
    frame(2000); // the load's row-gap migration saved once
    nexus->is_gameplay = 0;
    platform::delete_file(ini());
    g_settings.au_dly = 7;
    mark_settings_dirty();
    frame(1500);
    ASSERT_FALSE(drawn(0)) << "hidden outside gameplay";
    EXPECT_FALSE(platform::stat_file(ini()).exists);
    frame(1);
    EXPECT_TRUE(platform::stat_file(ini()).exists) << "a hidden frame saves too";

    // A new window served in the frame where the save falls due is a change of that frame: the save
    // waits for it and then holds the window.
    nexus->is_gameplay = 1;
    platform::delete_file(ini());
    mark_settings_dirty();
    frame(1500);
    g_new_window_request = 0;
    frame(1);
    EXPECT_EQ(g_window_slots[1].used, 1);
    EXPECT_FALSE(platform::stat_file(ini()).exists) << "saved before the new window was served";
    frame(1501);
    std::string text;
    ASSERT_TRUE(platform::read_file(ini(), text));
    EXPECT_NE(text.find("\nw2.used=1\n"), std::string::npos);
}

TEST_F(FrameDriver, ClosingAWindowEmptiesItsRequestPath)
{
    frame();
    g_new_window_request = 0;
    frame();
    g_new_window_request = 0;
    frame();
    ASSERT_EQ(g_window_slots[2].used, 1);
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        ASSERT_FALSE(g_view_request_paths[1].empty());
        ASSERT_FALSE(g_view_request_paths[2].empty());
    }
    g_close_window_request = 2;
    frame();
    EXPECT_EQ(g_window_slots[2].used, 0);
    std::lock_guard<std::mutex> lock(g_link_lock);
    EXPECT_TRUE(g_view_request_paths[2].empty()) << "the companion worker would keep polling a closed window";
    EXPECT_FALSE(g_view_request_paths[1].empty());
    EXPECT_FALSE(g_view_request_paths[0].empty());
}
