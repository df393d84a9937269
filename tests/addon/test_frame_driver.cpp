// The per-frame driver in headless frames behind the test loader, with a manual clock: hiding,
// the bind requests, autosave timing, the row-gap migration, the poll mask, the state swap around
// every window and the size every window's text is drawn at in English and Chinese.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/addon_state.h"
#include "core/cjk_glyphs.h"
#include "core/frame_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "meter/meter_live_data.h"
#include "meter/meter_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/companion_link.h"
#include "services/fonts.h"
#include "tests/support/chinese_font.h"
#include "tests/support/drawn_text.h"
#include "tests/support/fixtures.h"
#include "uikit/design_art.h"

namespace {

// Runs the driver behind the test loader with both data blocks in place: a test changes bytes in
// them or the settings, calls frame() and looks at the globals and ImGui's windows. The blocks are
// added and filled before load(), so the first frame already sees a running game on map 1062.
class FrameDriver : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
        nexus = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
        // Not 0, because a tick of 0 counts as a game that is not running and would turn the map
        // id to 0.
        set_u32(k_mumble_ui_tick, 1);
        set_u32(k_mumble_map_id, 1062);
        nexus->is_gameplay = 1;
        load();
    }
    // Copies bytes, so the offset needs no alignment and the block no struct type.
    void set_u32(size_t offset, uint32_t v) { std::memcpy(mumble + offset, &v, 4); }
    // The clock moves before the frame is drawn, so frame(1500) draws at 1500 ms after the
    // previous one. The timing tests below count on this order.
    void frame(uint64_t advance_ms = 16)
    {
        platform::manual_clock().advance(advance_ms);
        test_loader_frame(loader);
        EXPECT_EQ(g_active_window, 0) << "a frame ends with no window swapped in";
    }
    // ImGui keeps a window's record after it stops being drawn, so finding it by name proves
    // nothing; it counts as drawn only when it was active in the current frame.
    static bool drawn(int32_t index)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(meter_window_name(index));
        return w && w->LastFrameActive == ImGui::GetFrameCount();
    }
    std::string ini() const { return platform::join_path(loader->addon_dir, "fenster.ini"); }
    uint8_t* mumble = nullptr;
    LoaderLinkBlock* nexus = nullptr;
};

// Slots 1 to 3 hold windows 2 to 4; the first window lives in g_settings. Only x and visible are
// set, the other settings keep what the slot had.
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
    // The second frame draws after each window's state has been swapped in and out once, so a
    // position left in the wrong place by the first would show.
    frame();
    const float expected[4] = {100, 210, 320, 430};
    for (int32_t i = 0; i < 4; ++i) {
        ImGuiWindow* w = ImGui::FindWindowByName(meter_window_name(i));
        ASSERT_NE(w, nullptr) << "window " << i + 1;
        EXPECT_TRUE(drawn(i));
        EXPECT_FLOAT_EQ(w->Pos.x, expected[i]) << "window " << i + 1 << " was drawn with another window's state";
    }
    // The stored settings must come out of the swaps unchanged too, not just the drawn positions.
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
    // Bit i stands for window i: window 0 is hidden by its settings, slot 1 is in use but hidden,
    // so only bit 2 is left.
    EXPECT_EQ(g_poll_mask.load(), 0b0100u);
    EXPECT_EQ(g_side_feed_window, 2);
    EXPECT_EQ(g_first_damage_window, 2);
    g_settings.visible = 1;
    std::strcpy(g_settings.tab, "taken");
    frame();
    // Window 0 is now visible and takes the side feed as the lowest visible index, but it shows
    // "taken", so the first damage window is still 2.
    EXPECT_EQ(g_poll_mask.load(), 0b0101u);
    EXPECT_EQ(g_side_feed_window, 0);
    EXPECT_EQ(g_first_damage_window, 2);
    // The slot keeps visible at 1 and its tab at "dmg"; clearing used alone must take it out of
    // both the mask and the search for a damage window.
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
    // One visible window is enough for the toggle to hide them all, instead of flipping each:
    // flipping would have shown the first window here. With none visible, the next toggle shows
    // them.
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
    // The first frame has to see gameplay before its absence can hide the window.
    frame();
    EXPECT_TRUE(drawn(0));
    nexus->is_gameplay = 0; // gameplay was seen once: now it is a loading screen or character select
    frame();
    EXPECT_FALSE(drawn(0));
    EXPECT_EQ(g_window_alpha[0], 0.0f);
    // is_gameplay is still 0 here, so the window comes back through the open options alone.
    g_options_open = 1;
    frame();
    EXPECT_TRUE(drawn(0)) << "nothing is hidden while the options window is open";
    g_options_open = 0;
    nexus->is_gameplay = 1;
    set_u32(k_mumble_ui_state, 1); // map open
    frame();
    EXPECT_FALSE(drawn(0));
    // The map is still open in the block; just the setting changes, which shows that the map hides
    // nothing without it.
    g_settings.map_hide = 0;
    frame();
    EXPECT_TRUE(drawn(0));
}

TEST_F(FrameDriver, FrozenTickHidesWithoutLoaderBlock)
{
    // Both the kept pointer and the loader's entry go, so the driver finds the block neither way
    // and has to judge by the game's tick.
    g_nexus_link = nullptr;
    loader->data_links.erase("DL_NEXUS_LINK");
    g_settings.gp_hide = 1;
    frame();
    set_u32(k_mumble_ui_tick, 2);
    frame();
    EXPECT_TRUE(drawn(0)) << "the tick just changed";
    // The tick last changed in the previous frame, so it has now stood still for exactly 1500 ms.
    // The limit is "more than 1500", and the next frame, 1 ms later, crosses it.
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
    // Time of the first change. The second comes at t + 1000 and restarts the wait, so the save
    // falls due after t + 2500.
    const uint64_t t = platform::tick_ms64();
    g_settings.au_dly = 5;
    mark_settings_dirty();
    frame(1000);
    g_settings.au_dly = 6;
    mark_settings_dirty();
    // Steps through t + 1100 to t + 2500. A save timed from the first change would be due after t
    // + 1500 and be caught by the frame at t + 1600. At t + 2500 the last change is exactly 1500
    // ms old, which is not yet enough; the frame(1) that follows makes it 1501.
    while (platform::tick_ms64() < t + 2500) {
        frame(100);
        ASSERT_FALSE(platform::stat_file(ini()).exists) << "saved early at +" << platform::tick_ms64() - t;
    }
    frame(1);
    ASSERT_TRUE(platform::stat_file(ini()).exists);
    std::string text;
    ASSERT_TRUE(platform::read_file(ini(), text));
    // The file holds the newest value, 6, and not the 5 that first marked the settings as changed.
    EXPECT_NE(text.find("\nau_dly=6\n"), std::string::npos);
    platform::delete_file(ini());
    // 3000 ms without a change, twice the delay: a dirty mark left standing after the save would
    // write the file again.
    for (int i = 0; i < 30; ++i)
        frame(100);
    EXPECT_FALSE(platform::stat_file(ini()).exists) << "written once";
}

TEST_F(FrameDriver, FreshInstallFoldsTheItemSpacingIntoTheRowGaps)
{
    // The numbers below rest on this spacing: a row gap of 1 plus 4 gives 5, and 3 plus 4 gives 7
    // for the second gap.
    ASSERT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.y, 4.0f);
    frame();
    EXPECT_EQ(g_settings.rowgap, 5);
    EXPECT_EQ(g_settings.crowgap, 7);
    EXPECT_EQ(g_settings.gapv, 1);
    // The conversion marks the settings as changed, and 1600 ms is past the autosave delay, so the
    // new gaps reach the file without any action of the user.
    frame(1600);
    std::string text;
    ASSERT_TRUE(platform::read_file(ini(), text));
    EXPECT_NE(text.find("\nrowgap=5\n"), std::string::npos);
    EXPECT_NE(text.find("\ncrowgap=7\n"), std::string::npos);
    EXPECT_NE(text.find("\ngapv=1\n"), std::string::npos);
    frame();
    // gapv is 1 by now and blocks a second conversion, which would add the spacing again and give
    // 9.
    EXPECT_EQ(g_settings.rowgap, 5) << "converted once";
}

TEST_F(FrameDriver, BusyKeepsTheAutoHideDelay)
{
    g_settings.au_dly = 8;
    set_u32(k_mumble_ui_state, 1u << 6); // in combat
    frame();
    EXPECT_EQ(g_in_combat, 1);
    // au_dly counts seconds: 8 becomes 8000 ms from the time of this frame, since frame() moves
    // the clock before it draws.
    EXPECT_EQ(g_auto_hide_until_ms, platform::tick_ms64() + 8000);
    const uint64_t until = g_auto_hide_until_ms;
    set_u32(k_mumble_ui_state, 0);
    frame(500);
    // Once combat is over the deadline stays where the last busy frame put it; 500 ms later it
    // must be neither renewed nor cleared.
    EXPECT_EQ(g_auto_hide_until_ms, until);
}

TEST_F(FrameDriver, MapChangeRebuildsRequestsInTheSameFrame)
{
    frame();
    EXPECT_EQ(g_map_id, 1062u);
    set_u32(k_mumble_map_id, 1155);
    frame();
    EXPECT_EQ(g_map_id, 1155u);
    // Already 0 at the end of the frame that saw the new map: had the request been left for the
    // next frame, the flag would still be set here.
    EXPECT_EQ(g_requery_all, 0);
    set_u32(k_mumble_ui_tick, 0); // the game is not running
    frame();
    // The block still holds 1155; the tick of 0 overrides it.
    EXPECT_EQ(g_map_id, 0u);
    EXPECT_EQ(g_game_running, 0);
}

TEST_F(FrameDriver, NewAndCloseWindowRequests)
{
    frame();
    // The request holds the index of the window that asked, and -1 means none. The new window
    // takes the first free slot and opens 36 to the right of the asking one.
    g_new_window_request = 0;
    frame();
    EXPECT_EQ(g_window_slots[1].used, 1);
    EXPECT_FLOAT_EQ(g_window_slots[1].settings.x, g_settings.x + 36);
    EXPECT_EQ(g_new_window_request, -1);
    // Two slots are still free, so the first two requests fill them and the third finds none.
    for (int i = 0; i < 3; ++i) {
        g_new_window_request = 0;
        frame();
    }
    EXPECT_EQ(g_window_slots[3].used, 1) << "no fourth free slot: dropped";
    g_close_window_request = 0;
    frame();
    // The refused request is cleared as well, otherwise it would come back in every frame.
    EXPECT_EQ(g_close_window_request, -1) << "window 1 cannot be closed";
    g_close_window_request = 2;
    g_options_window = 2;
    frame();
    EXPECT_EQ(g_window_slots[2].used, 0);
    // The options window belonged to the window just closed, so it falls back to the first window,
    // which cannot be closed.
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
    // Each type needs a frame of its own, because the driver reads it from the block once a frame.
    for (const Case& c : cases) {
        set_u32(k_mumble_map_type, c.type);
        frame();
        EXPECT_EQ(g_competitive_map, c.competitive) << "map type " << c.type;
    }
    // 18 is competitive in the table above, so the 0 expected below can come only from the tick.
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
    // The spacing is rounded and added to a row gap of 1: 4.5 becomes 5 and gives 6, 4.49 becomes
    // 4 and gives 5, and -0.5 becomes -1 and gives 0. A second gap of -1 is unset and becomes 3
    // plus the rounded spacing, while one already set, like the 4 in the last case, stays. Both
    // stop at 20, which the spacing of 30 shows.
    const Case cases[] = {
        {4.0f, -1, 5, 7},   {4.5f, -1, 6, 8},  {4.49f, -1, 5, 7}, {2.5f, -1, 4, 6},
        {-0.5f, -1, 0, 2},  {30.0f, -1, 20, 20}, {4.5f, 4, 6, 4},
    };
    ImGuiStyle& style = ImGui::GetStyle();
    // The style belongs to the ImGui context and not to this test, so the old spacing is put back
    // at the end.
    const float kept = style.ItemSpacing.y;
    for (const Case& c : cases) {
        style.ItemSpacing.y = c.spacing;
        // A gapv of 0 arms the conversion again for each case.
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
    // The change is exactly 1500 ms old, one short of the save, so the missing file does not yet
    // say anything about hidden frames; the next frame does.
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
    // The save would fall due in the frame that follows, 1501 ms after the change. Serving this
    // request is itself a change and restarts the wait from there.
    g_new_window_request = 0;
    frame(1);
    EXPECT_EQ(g_window_slots[1].used, 1);
    EXPECT_FALSE(platform::stat_file(ini()).exists) << "saved before the new window was served";
    // 1501 ms after the new window was served, so the postponed save now happens.
    frame(1501);
    std::string text;
    ASSERT_TRUE(platform::read_file(ini(), text));
    // The file counts windows from 1: slot 1 is "w2".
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
        // The paths are shared with the companion worker, so they are read under the lock. The
        // scope ends it before the next frame(), which changes them.
        std::lock_guard<std::mutex> lock(g_link_lock);
        ASSERT_FALSE(g_view_request_paths[1].empty());
        ASSERT_FALSE(g_view_request_paths[2].empty());
    }
    g_close_window_request = 2;
    frame();
    EXPECT_EQ(g_window_slots[2].used, 0);
    std::lock_guard<std::mutex> lock(g_link_lock);
    // An empty path is the sign for "do not poll". The paths of the windows still open must stay,
    // so closing one may not clear the whole set.
    EXPECT_TRUE(g_view_request_paths[2].empty()) << "the companion worker would keep polling a closed window";
    EXPECT_FALSE(g_view_request_paths[1].empty());
    EXPECT_FALSE(g_view_request_paths[0].empty());
}

// [SECTION] Font sizes

namespace {

// A companion that answers every window with one fight of three players, in the design `g_fight_design`.
const char* const k_fight_text = "S\t1\t3\nPV\t31\n"
                                 "F\tVale Guardian\t1\t85000\t1\t1\t900000\t10588\t\t0\t5000\t-1\n"
                                 "FL\t0\t1\tVale Guardian\t85000\t1\t1\n"
                                 "R\t7\tAnna\tDruid\t#20c020\t1\t1\t5000\t5000\t425000\t47\t-1\tanna.1\n"
                                 "R\t8\tBo\tWeaver\t#c02020\t1\t0\t4000\t4000\t340000\t38\t-1\tbo.2\n"
                                 "R\t9\tCyrillianus\tScourge\t#2020c0\t2\t0\t1588\t1588\t135000\t15\t-1\t\n";
std::string g_fight_design = "details";
// Has to be raised for each new answer: a window that has handled this number gets no text again.
uint32_t g_fight_answer_seq = 1;

// Stands in for the companion: the header is filled on every call, but the text only when the
// sequence number is new to the caller or a copy is asked for. On false, text is left untouched.
bool read_fight_answer(int32_t, uint32_t handled_seq, bool copy_always, CompanionAnswer& out, std::string& text)
{
    out = CompanionAnswer{};
    out.ok = 1;
    out.online = 1;
    out.seq = g_fight_answer_seq;
    if (!copy_always && out.seq == handled_seq)
        return false;
    // The design line is put in front at each call, so a change of g_fight_design takes effect
    // with the next new answer.
    text = "T\t" + g_fight_design + "\n" + k_fight_text;
    return true;
}

// The sizes a window's glyphs are drawn at (its child windows' and tables' too), tenths of a pixel,
// and the height of its tallest Chinese character.
struct DrawnSizes {
    // Whole tenths in place of floats, so that sizes differing by a rounding error fall on the
    // same entry and two sets can be compared.
    std::set<long> sizes;
    float cjk_height = 0;
};

// Adds what measuring text needs: textures without a GPU, the 16 px loader font, a fixed fight as
// the answer and a screen large enough for the windows. settle() waits for the fonts,
// drawn_windows() measures a frame, and drawn_over_the_meter() opens the tooltip and the menu.
class FrameDriverFonts : public FrameDriver {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, because that one calls load().
        set_font_texture_factory(&textures);
        FrameDriver::SetUp();
        // The loader's font as the sandbox has it (16 px), not ImGui's built-in 13 px one.
        ASSERT_TRUE(use_sandbox_loader_font(loader));
        g_companion_answer_reader = read_fight_answer;
        g_ui_language_chinese = 0;
        ImGui::GetIO().DisplaySize = ImVec2(1920, 1080);
    }
    void TearDown() override
    {
        // The base goes first, while the texture factory is still in place. The factory points at
        // a member of this fixture, so the pointer must be cleared before the fixture is gone.
        FrameDriver::TearDown();
        g_companion_answer_reader = read_companion_answer;
        set_font_texture_factory(nullptr);
        g_ui_language_chinese = -1;
        reset_cjk_glyphs_for_test();
    }
    // Frames until the Chinese atlas is built at the current sizes (each build's thread waited for),
    // then a few for the windows to measure themselves.
    void settle()
    {
        // Bounded, so that a font which never gets built ends the wait after 8 rounds and shows up
        // in the test's own checks instead of hanging it.
        for (int i = 0; i < 8; ++i) {
            const ImFont* f = chinese_font_to_push();
            // In Chinese both fonts must have the size now asked for, since an atlas of the
            // previous size may still be in use. In other languages it is enough that no build is
            // pending.
            const bool built = g_settings.lang != 3 ||
                               (f && f->FontSize == static_cast<float>(g_settings.fsize) && chinese_interface_font() &&
                                chinese_interface_font()->FontSize == interface_font_size());
            if (built && !pending_font_build_count() && !g_font_slots[0].has_build_thread() &&
                !g_font_slots[1].has_build_thread())
                break;
            frame();
            wait_for_font_builds();
        }
        for (int i = 0; i < 3; ++i)
            frame();
    }
    // Every window drawn this frame that is a window of its own (not a child), by the part of its
    // name after "##", with what it and its children drew.
    static std::map<std::string, DrawnSizes> drawn_windows()
    {
        // One glyph table for all windows: the Chinese atlas holds thousands of glyphs at two sizes.
        std::map<std::tuple<float, float, float, float>, drawn_text::GlyphKey> glyphs;
        for (const ImFontAtlas* a : text_atlases())
            glyphs.merge(drawn_text::atlas_glyphs(a));
        std::map<std::string, DrawnSizes> out;
        for (ImGuiWindow* w : GImGui->Windows) {
            // ImGui's list also holds windows of earlier frames and hidden ones; their old draw
            // lists would add sizes that are not on the screen.
            if (!w->Active || w->LastFrameActive != ImGui::GetFrameCount() || w->Hidden)
                continue;
            // The root's name is used, so the sizes of child windows and tables are collected in
            // the entry of the window that holds them.
            const std::string name = w->RootWindow->Name;
            const size_t hashes = name.rfind("##");
            DrawnSizes& d = out[hashes == std::string::npos ? name : name.substr(hashes)];
            drawn_text::each_glyph_quad(w->DrawList, glyphs,
                                        [&](const ImDrawCmd&, unsigned, const ImDrawVert* v,
                                            const drawn_text::GlyphKey& g, ImVec2) {
                                            // v[0] and v[2] are opposite corners of the quad. Its
                                            // width over the glyph's width in the font gives the
                                            // scale: a 16 px font drawn at 0.75 gives 12 px and is
                                            // entered as 120.
                                            const float scale = (v[2].pos.x - v[0].pos.x) / (g.glyph->X1 - g.glyph->X0);
                                            d.sizes.insert(std::lround(scale * g.font->FontSize * 10.0f));
                                            // The code points from 0x3400 on include the Chinese
                                            // ideographs and leave out Latin letters and digits,
                                            // whose height would say nothing about the Chinese
                                            // font.
                                            if (g.codepoint >= 0x3400)
                                                d.cjk_height = std::max(d.cjk_height, v[2].pos.y - v[0].pos.y);
                                        });
        }
        return out;
    }
    // A user's click at `at`: move there, press, release.
    void click(ImVec2 at)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        // The first frame, with the button up, lets ImGui register what lies under the mouse; then
        // one frame presses and one releases.
        for (const bool down : {false, true, false}) {
            io.MouseDown[0] = down;
            frame();
        }
    }
    // What the windows a meter window opens over itself draw: a row's tooltip ("tooltip") and, in
    // the designs with a header strip, the window menu of its first button ("menu").
    std::map<std::string, DrawnSizes> drawn_over_the_meter(bool strip)
    {
        std::map<std::string, DrawnSizes> out;
        ImGuiIO& io = ImGui::GetIO();
        ImVec2 row(-1, -1);
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->Active && std::string(w->RootWindow->Name).find("##qellive") != std::string::npos &&
                std::string(w->RootWindow->Name).find("##qellive2") == std::string::npos)
                for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList, atlases))
                    if (r.text.find("Anna") != std::string::npos)
                        row = r.centre();
        io.MousePos = row;
        // The mouse rests on the row for a few frames, so that the hover is registered and the
        // tooltip has been laid out before it is measured.
        for (int i = 0; i < 3; ++i)
            frame();
        for (auto& [key, d] : drawn_windows())
            if (key.rfind("##Tooltip", 0) == 0)
                out["tooltip"] = d;
        if (!strip) {
            // Moves the mouse off the row, so that no tooltip stays open into the next
            // measurement.
            io.MousePos = ImVec2(-1000, -1000);
            frame();
            return out;
        }
        // The strip's first button, as wide as the strip is tall, the sixth from the window's right.
        const float side = g_header_strip_height - 3.0f;
        // Aims at the middle of the button: five whole buttons and a half in from the right edge,
        // less a margin of 3. With x 40, w 300 and a side of 20 that is 40 + 300 - 3 - 110 = 227.
        click(ImVec2(g_settings.x + g_settings.w - 3.0f - 5.5f * side, g_settings.y + 1.5f + 0.5f * side));
        frame();
        for (auto& [key, d] : drawn_windows())
            if (key.rfind("##Popup", 0) == 0 || key.rfind("##Menu", 0) == 0)
                out["menu"] = d;
        click(ImVec2(1900, 1070)); // beside it: closes it
        io.MousePos = ImVec2(-1000, -1000);
        frame();
        return out;
    }
    // Turns tenths back into pixels, 165 into "16.5". The set is sorted, so equal sets give equal
    // strings, and a failed comparison prints readable sizes.
    static std::string listed(const std::set<long>& sizes)
    {
        std::string s;
        for (const long v : sizes)
            s += (s.empty() ? "" : " ") + std::to_string(v / 10) + "." + std::to_string(v % 10);
        return s;
    }
    NoGpuTextures textures;
};

// True for both meter windows, since "##qellive2" begins the same way. Their text follows fsize,
// so they are checked differently from the interface windows.
bool meter_window_key(const std::string& key) { return key.rfind("##qellive", 0) == 0; }

} // namespace

// Every window and the loader's options tab draw their texts at the same sizes in Chinese as in
// English, at every meter font size: the interface's texts at the loader font's size (the options
// window, the player and deaths windows, the current-DPS overlay, the loader's tab, a meter row's
// tooltip), the meter windows' own texts and their window menu at `fsize`; in every design. A Chinese
// character in an interface window is as tall at `fsize` 12 and 28 as at 16.
TEST_F(FrameDriverFonts, EveryWindowDrawsChineseAtTheSizesEnglishDoes)
{
    // The first window covers x 40 to 340, so the second at 420 does not lie over the row and the
    // buttons that the mouse has to reach.
    use_slot(1, 420);
    std::strcpy(g_settings.tab, "dmg");
    std::strcpy(g_window_slots[1].settings.tab, "deaths");
    g_settings.x = 40;
    g_settings.y = g_window_slots[1].settings.y = 40;
    g_settings.w = g_window_slots[1].settings.w = 300;
    g_settings.h = g_window_slots[1].settings.h = 260;
    g_settings.cd_on = 1;
    g_options_open = 1;
    g_player_window_owner = 0;
    // The id of Anna's row in k_fight_text; without a matching player the window would have nobody
    // to show.
    g_player_window_player = "7";
    frame();
    g_detail_window_owner = 1;
    const std::set<std::string> expected = {"##qellive", "##qellive2", "##qelopt", "##qelpw", "##qeldw",
                                            "##testloader", "##qelcurdps"};
    const char* const designs[] = {"details", "classic", "fairy", "zevuzizuvo"};
    std::map<std::string, float> cjk_height_at_16;
    // 16 must come first: its pass records the heights that 12 and 28 are compared with.
    for (const int32_t fsize : {16, 12, 28}) {
        std::map<std::string, DrawnSizes> english;
        // English (2) runs before Chinese (3) through all designs, because the Chinese pass looks
        // up the sizes stored by the English one at the same fsize.
        for (const int32_t lang : {2, 3})
            for (const char* design : designs) {
                g_settings.fsize = fsize;
                g_settings.lang = lang;
                g_fight_design = design;
                ++g_fight_answer_seq; // a new answer, parsed in the language now chosen
                g_detail_window_owner = 1;
                settle();
                const std::string what = std::string(design) + " fsize " + std::to_string(fsize) + " lang " +
                                         std::to_string(lang);
                if (lang == 3) {
                    ASSERT_NE(chinese_font_to_push(), nullptr) << what;
                }
                // Measured before drawn_over_the_meter moves the mouse and opens further windows,
                // whose results are then added under their own keys.
                std::map<std::string, DrawnSizes> drawn = drawn_windows();
                const bool strip = std::strcmp(design, "details") == 0 || std::strcmp(design, "fairy") == 0;
                for (auto& [key, d] : drawn_over_the_meter(strip))
                    drawn[key] = d;
                std::set<std::string> keys = expected;
                keys.insert("tooltip");
                if (strip)
                    keys.insert("menu");
                for (const std::string& key : keys) {
                    const auto found = drawn.find(key);
                    // A window that was not drawn or drew no text ends the test here; otherwise
                    // two empty sets would compare as equal below.
                    ASSERT_TRUE(found != drawn.end() && !found->second.sizes.empty())
                        << what << ": " << key << " draws no text";
                    const DrawnSizes& d = found->second;
                    const std::string place = std::string(design) + key;
                    if (meter_window_key(key)) {
                        // The size itself must be among those drawn, for instance 120 at fsize 12.
                        // Other sizes may appear beside it and are left to the comparison with
                        // English.
                        EXPECT_EQ(d.sizes.count(fsize * 10), 1u)
                            << what << ": " << key << " draws " << listed(d.sizes);
                    }
                    if (lang == 2) {
                        english[place] = d;
                        continue;
                    }
                    // Compares the whole set, so a single text at a different size is enough to
                    // fail.
                    EXPECT_EQ(listed(d.sizes), listed(english[place].sizes))
                        << what << ": " << key << " (English first)";
                    // The meter windows and their menu grow with fsize, so their characters cannot
                    // be expected to keep the height they have at 16.
                    if (meter_window_key(key) || key == "menu")
                        continue;
                    EXPECT_GT(d.cjk_height, 0.0f) << what << ": no Chinese character in " << key;
                    if (fsize == 16)
                        cjk_height_at_16[place] = d.cjk_height;
                    else
                        EXPECT_NEAR(d.cjk_height, cjk_height_at_16[place], 1.0f) << what << ": " << key;
                }
            }
    }
}
