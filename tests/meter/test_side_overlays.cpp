// The side overlays in headless frames: the streamer bar's slots, borders and tiles, the icon lookup
// through the built-in tables, the current-DPS history of 60 samples, the summary's timing and its
// source switch, and a summary dragged away from its automatic place through the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "meter/side_overlays.h"
#include "platform/files.h"
#include "services/icon_cache.h"
#include "tests/meter/test_meter_window_fixture.h"
#include "tests/support/drawn_text.h"
#include "tests/support/logged_text.h"
#include "tests/support/squad_session.h"

namespace {

std::vector<StreamerCast> g_test_casts;
uint64_t g_test_last_cast = 0;

void test_cast_source(std::vector<StreamerCast>& out, uint64_t& last)
{
    out = g_test_casts;
    last = g_test_last_cast;
}

} // namespace

class OverlayFrames : public MeterFrames {
protected:
    void SetUp() override
    {
        MeterFrames::SetUp();
        reset_side_overlays();
        reset_side_window_data();
        g_test_casts.clear();
        g_test_last_cast = 0;
        g_streamer_cast_source = test_cast_source;
        ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    }
    void TearDown() override
    {
        reset_side_overlays();
        MeterFrames::TearDown();
    }
    // One frame of the overlays alone, `advance_ms` after the last.
    void overlays(uint64_t advance_ms = 16, float dt = 1.0f / 60.0f)
    {
        new_frame(advance_ms, dt);
        draw_streamer_tools();
        ImGui::Render();
        ASSERT_EQ(GImGui->ColorStack.Size, 0);
        ASSERT_EQ(GImGui->StyleVarStack.Size, 0);
    }
    // The texts one frame of the overlays drew as items (of the first overlay window drawn).
    std::string overlay_texts()
    {
        new_frame();
        const std::string out = logged_text(draw_streamer_tools);
        ImGui::Render();
        return out;
    }
    static uint64_t now() { return platform::tick_ms64(); }
    // Vertices of the window whose colour is `rgb` at any alpha.
    static int vertices_of_rgb(const char* name, ImU32 rgb)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        if (!w || w->LastFrameActive != ImGui::GetFrameCount())
            return 0;
        int n = 0;
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            n += (v.col & ~IM_COL32_A_MASK) == (rgb & ~IM_COL32_A_MASK) && (v.col & IM_COL32_A_MASK) != 0;
        return n;
    }
    static int vertices_of(const char* name, ImU32 colour)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        if (!w || w->LastFrameActive != ImGui::GetFrameCount())
            return 0;
        int n = 0;
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            n += v.col == colour;
        return n;
    }
    void summary(int64_t stamp, int32_t kind, uint8_t local = 0)
    {
        SideWindowData& d = g_side_window_data;
        d.from_model = 1;
        d.summary_present = 1;
        d.summary_stamp = stamp;
        d.fight_kind = kind;
        d.summary_local = local;
        d.fight_name = "Sabetha";
        d.players = 10;
        d.dps = 40000;
        d.top_players = {SummaryPlayerRow{1, "7", "Anna", "Druid", 0xff20c020u, 1, 9000, 22, 0},
                         SummaryPlayerRow{5, "9", "Me", "Weaver", 0xff2020c0u, 1, 3000, 8, 1}};
    }
};

// [SECTION] Streamer bar

TEST(SkillIcons, FoldAndTables)
{
    struct Case {
        uint32_t id;
        const char* name;
        int32_t row;
    };
    const Case cases[] = {
        {1110, "", 0},
        {1115, "anything", 1},
        {5, "Healing Signet", 824},
        {5, "  Healing Signet\t", 824},
        {5, "HEALING SIGNET", 824},
        {5, "Healing Signets", -1},
        {5, "", -1},
        {1111, "   ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_builtin_icon_row(c.id, c.name), c.row) << c.id << " '" << c.name << "'";
    EXPECT_EQ(fold_skill_name("  \xC3\x84RGER \xC3\x97 Zorn "), "\xC3\xA4rger \xC3\x97 zorn");
    EXPECT_EQ(fold_skill_name("\xC3"), "\xC3");
    EXPECT_EQ(fnv1a64(fold_skill_name("   ")), 0xcbf29ce484222325ull) << "blanks fold to the empty text";
    EXPECT_EQ(builtin_icon_texture_id(k_render_icon_table[0]), "QEL_IC_102940");
    EXPECT_EQ(builtin_icon_render_path(k_render_icon_table[0]), "/file/3A487770D4A0E006D0A0E57C68A639BF7003A5BC/102940.png");
    for (size_t i = 1; i < k_skill_icon_by_id_count; ++i)
        EXPECT_LT(k_skill_icon_by_id[i - 1].skill_id, k_skill_icon_by_id[i].skill_id);
}

TEST_F(OverlayFrames, BarSlotsBordersAndTiles)
{
    g_settings.st_on = 1;
    g_settings.st_n = 4;
    g_settings.st_sz = 40;
    g_settings.st_x = 100;
    g_settings.st_y = 100;
    g_options_open = 1; // full alpha
    struct Case {
        uint32_t state;
        ImU32 border; // at full alpha of the newest box (f = 1)
    };
    const Case cases[] = {
        {1, IM_COL32(255, 204, 64, 110)},
        {2, IM_COL32(230, 70, 70, 255)},
        {3, IM_COL32(80, 210, 220, 255)},
    };
    for (const Case& c : cases) {
        g_test_casts = {StreamerCast{9001, "", now() - 5000, 1}, StreamerCast{9002, "\xC3\x84x", now() - 1000, c.state}};
        g_test_last_cast = now();
        for (int i = 0; i < 80; ++i)
            overlays();
        ImGuiWindow* bar = ImGui::FindWindowByName("##qelstream");
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(vertices_of("##qelstream", c.border), 0) << c.state;
        // The newest box sits in the last of the four slots, the older one just before it.
        const float ox = bar->Pos.x + 6.0f;
        const uint32_t h = fnv1a32("9001");
        const int older_alpha = static_cast<int>((0.45f + 0.55f * 0.5f) * 255.0f);
        const ImU32 tile = IM_COL32(60 + h % 120, 60 + (h >> 8) % 120, 70 + (h >> 16) % 120, older_alpha);
        bool tile_in_slot_2 = false;
        for (const ImDrawVert& v : bar->DrawList->VtxBuffer)
            tile_in_slot_2 = tile_in_slot_2 || (v.col == tile && v.pos.x >= ox + 2 * 44 - 1 && v.pos.x <= ox + 2 * 44 + 41);
        EXPECT_TRUE(tile_in_slot_2) << "the older cast's tile in slot 3 of 4";
    }
    g_test_casts.clear();
    g_test_last_cast = 0;
    overlays();
    EXPECT_GT(g_streamer_alpha, 0.9f) << "the options keep it bright";
    g_options_open = 0;
    for (int i = 0; i < 120; ++i)
        overlays();
    EXPECT_NEAR(g_streamer_alpha, 0.35f, 0.011f) << "no recent cast: dimmed";

    // The bar dims once the last cast is more than 15 s old (the clock stands still meanwhile).
    struct Dim {
        uint64_t age_ms;
        float alpha;
    };
    for (const Dim d : {Dim{15000, 1.0f}, Dim{15001, 0.35f}, Dim{1000, 1.0f}, Dim{60000, 0.35f}}) {
        g_test_last_cast = now() - d.age_ms;
        for (int i = 0; i < 120; ++i)
            overlays(0);
        EXPECT_NEAR(g_streamer_alpha, d.alpha, 0.011f) << d.age_ms;
    }
}

// [SECTION] Current-DPS box

TEST_F(OverlayFrames, DpsHistoryKeepsTheNewestSixtySamples)
{
    g_settings.cd_on = 1;
    g_settings.cd_ooc = 0;
    SideWindowData& d = g_side_window_data;
    d.current_present = 1;
    for (int i = 1; i <= 61; ++i) {
        d.group_dps_now = i * 100.0;
        overlays(500);
        overlays(400); // within 500 ms: no sample
    }
    ASSERT_EQ(g_dps_history.size(), 60u);
    EXPECT_FLOAT_EQ(g_dps_history.front(), 200.0f) << "the oldest was dropped";
    EXPECT_FLOAT_EQ(g_dps_history.back(), 6100.0f);

    // The own line: the share of the group only while the group has a value.
    g_settings.cd_own = 1;
    g_settings.lang = 1;
    struct Own {
        double group;
        const char* line;
    };
    for (const Own o : {Own{6000, "Du 3.000 (50 %)\n"}, Own{0, "Du 3.000\n"}}) {
        d.group_dps_now = o.group;
        d.own_dps_now = 3000;
        const std::string t = overlay_texts();
        EXPECT_NE(t.find(o.line), std::string::npos) << o.group << "\n" << t;
    }

    d.current_present = 0;
    g_auto_hide_until_ms = now() + 10000;
    overlays(500);
    EXPECT_EQ(g_dps_history.size(), 60u) << "kept while the auto-hide delay runs";
    overlays(10000);
    EXPECT_TRUE(g_dps_history.empty());
}

// [SECTION] Fight-end summary

TEST_F(OverlayFrames, SummaryTimingAndSourceSwitch)
{
    g_settings.su_on = 1;
    g_settings.su_t = 5;
    struct Step {
        const char* what;
        int64_t stamp;
        int32_t kind;
        uint8_t local;
        uint64_t advance_ms;
        bool shown;
    };
    const Step steps[] = {
        {"the first summary after load is only remembered", 3, 1, 0, 16, false},
        {"a new boss summary shows", 4, 1, 0, 16, true},
        {"still within su_t", 4, 1, 0, 4000, true},
        {"past su_t", 4, 1, 0, 1100, false},
        {"a trash summary without su_trash", 5, 2, 0, 16, false},
        {"the source switches: another counter, no new fight", 1, 1, 1, 16, false},
        {"the own engine's next fight", 2, 1, 1, 16, true},
    };
    for (const Step& s : steps) {
        summary(s.stamp, s.kind, s.local);
        overlays(s.advance_ms);
        for (int i = 0; i < 30; ++i)
            overlays();
        EXPECT_EQ(g_summary_alpha > 0.5f, s.shown) << s.what;
    }
    EXPECT_EQ(g_summary_copy.summary_stamp, 2);
}

TEST_F(OverlayFrames, SummaryTextsStayInsideItsFixedWidth)
{
    g_settings.su_on = 1;
    struct Case {
        uint8_t english;
        double own_dps;
        int32_t rank;
    };
    // A ten-player fight of 4:32: the German info line alone is wider than the window's content.
    const Case cases[] = {{0, 3000, 5}, {1, 3000, 5}, {0, 45123, 10}, {1, 45123, 10}};
    const ImU32 grey = ImGui::ColorConvertFloat4ToU32(ImVec4(0.667f, 0.675f, 0.706f, 1.0f)) & 0x00FFFFFFu;
    for (const Case& c : cases) {
        reset_side_overlays();
        g_live_view.ui_non_german = c.english;
        summary(1, 1);
        overlays();
        summary(2, 1);
        g_side_window_data.duration_ms = 272000;
        g_side_window_data.top_players[1].per_second = c.own_dps;
        g_side_window_data.top_players[1].rank = c.rank;
        for (int i = 0; i < 30; ++i)
            overlays();
        ImGuiWindow* w = ImGui::FindWindowByName("##qelsummary");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->LastFrameActive, ImGui::GetFrameCount());
        const float right = w->Pos.x + w->Size.x - 12.0f; // the content's edge inside the padding
        float widest = 0;
        int glyphs = 0;
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            if ((v.col & 0x00FFFFFFu) == grey) {
                widest = std::max(widest, v.pos.x);
                ++glyphs;
            }
        EXPECT_GT(glyphs, 0);
        EXPECT_LE(widest, right) << (c.english ? "English" : "German") << ", own DPS " << c.own_dps;
    }
    init_live_view_model(g_live_view);
}

TEST_F(OverlayFrames, SummaryTitleGroupLineAndBars)
{
    g_settings.su_on = 1;
    g_settings.su_t = 5;
    g_settings.lang = 1;
    struct Case {
        int32_t merged;
        uint8_t boss_damage;
        const char* title;
        const char* group;
    };
    const Case cases[] = {
        {1, 0, "Kampfende \xC2\xB7 Sabetha " LOGGED_BUTTON("x") "\n", "\nGruppe 40.000 DPS\n"},
        {0, 1, "Kampfende \xC2\xB7 Sabetha " LOGGED_BUTTON("x") "\n", "\nGruppe (Boss) 40.000 DPS\n"},
        {3, 1, "Kampfende \xC2\xB7 Sabetha (3) " LOGGED_BUTTON("x") "\n", "\nGruppe (Boss) 40.000 DPS\n"},
    };
    int64_t stamp = 1;
    summary(stamp, 1);
    overlays();
    for (const Case& c : cases) {
        summary(++stamp, 1);
        g_side_window_data.merged_count = c.merged;
        g_side_window_data.boss_damage_used = c.boss_damage;
        for (int i = 0; i < 30; ++i)
            overlays();
        const std::string t = overlay_texts();
        EXPECT_EQ(t.find(c.title), 0u) << c.merged << "\n" << t;
        EXPECT_NE(t.find(c.group), std::string::npos) << c.boss_damage << "\n" << t;
        // At the 13-pixel test font the rank does not fit beside the own DPS: it goes below.
        EXPECT_NE(t.find("\nDu 3.000 DPS\nPlatz 5/10 \xC2\xB7 8 %\n"), std::string::npos) << t;
        // Bars for the first three places only: Anna's, not the own row at place 5.
        EXPECT_GT(vertices_of_rgb("##qelsummary", 0xff20c020u), 0);
        EXPECT_EQ(vertices_of_rgb("##qelsummary", 0xff2020c0u), 0);
    }
}

// The info line names the targets its DPS, ranks and bars count, so it is not read against a meter
// that counts another set; the player count is a plural in English.
TEST_F(OverlayFrames, SummaryInfoLineNamesItsTargetsAndCountsPlayers)
{
    g_settings.su_on = 1;
    g_settings.su_t = 5;
    struct Case {
        int32_t lang; // 1 German, 2 English, 3 Chinese
        int32_t players;
        uint8_t boss_damage;
        const char* players_text;
        const char* targets;
    };
    const Case cases[] = {
        {1, 4, 0, "4 Spieler", "alle Ziele"},
        {1, 1, 1, "1 Spieler", "nur Boss"},
        {2, 4, 0, "4 players", "all targets"},
        {2, 1, 1, "1 player", "boss only"},
        {3, 4, 0, "4 \xE5\x90\x8D\xE7\x8E\xA9\xE5\xAE\xB6", "\xE6\x89\x80\xE6\x9C\x89\xE7\x9B\xAE\xE6\xA0\x87"},
        {3, 1, 1, "1 \xE5\x90\x8D\xE7\x8E\xA9\xE5\xAE\xB6", "\xE4\xBB\x85\xE9\xA6\x96\xE9\xA2\x86"},
    };
    int64_t stamp = 1;
    summary(stamp, 1);
    overlays();
    for (const Case& c : cases) {
        g_settings.lang = c.lang;
        g_live_view.ui_non_german = c.lang != 1;
        set_chinese_font_active_for_test(c.lang == 3 ? 1 : 0);
        summary(++stamp, 1);
        g_side_window_data.players = c.players;
        g_side_window_data.boss_damage_used = c.boss_damage;
        for (int i = 0; i < 30; ++i)
            overlays();
        const std::string what = std::string(c.players_text) + " / " + c.targets;
        // The log holds the item texts in every language (the test font has no Chinese glyphs) ...
        const std::string t = overlay_texts();
        EXPECT_NE(t.find(c.players_text), std::string::npos) << what << "\n" << t;
        EXPECT_NE(t.find(c.targets), std::string::npos) << what << "\n" << t;
        // ... and in German and English the screen shows them, each whole on one line.
        if (c.lang != 3) {
            const ImGuiWindow* w = ImGui::FindWindowByName("##qelsummary");
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(drawn_text::shows(w->DrawList, c.players_text)) << what;
            EXPECT_TRUE(drawn_text::shows(w->DrawList, c.targets)) << what;
        }
    }
    set_chinese_font_active_for_test(-1);
    init_live_view_model(g_live_view);
}

TEST_F(OverlayFrames, FirstFightAfterTheLoadShowsItsSummary)
{
    g_settings.su_on = 1;
    g_settings.su_t = 12;
    // Frames as the driver draws them: the meter window builds the own engine's text and hands
    // its summary to the overlays.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            platform::manual_clock().advance(16);
            ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
            ImGui::NewFrame();
            draw_every_meter_window();
            draw_streamer_tools();
            ImGui::Render();
        }
    };
    squad_session::Feeder feed;
    feed.squad(5);
    frames(10); // right after the load: no fight has ended
    EXPECT_EQ(g_summary_shown_since, 0u);

    uint64_t t = 5000000;
    feed.fight(t, 5, 20, true, squad_session::k_first_npc, 16000); // a boss fight, closed by its log's end
    frames(30);
    EXPECT_NE(g_summary_shown_since, 0u) << "the session's first boss fight";
    EXPECT_GT(g_summary_alpha, 0.5f);
    EXPECT_EQ(g_summary_copy.fight_name, "Boss 16000");
    EXPECT_TRUE(g_summary_copy.summary_local);

    t += 30000;
    feed.tick += 30000;
    feed.fight(t, 5, 20, true, squad_session::k_first_npc + 10, 16010);
    frames(30);
    EXPECT_EQ(g_summary_copy.fight_name, "Boss 16010") << "the next fight replaces it";
}

TEST_F(OverlayFrames, HoverKeepsTheSummaryAndItCanBeDraggedAway)
{
    g_settings.su_on = 1;
    g_settings.su_t = 4;
    summary(1, 1);
    overlays();
    summary(2, 1);
    for (int i = 0; i < 30; ++i)
        overlays();
    ImGuiWindow* w = ImGui::FindWindowByName("##qelsummary");
    ASSERT_NE(w, nullptr);
    const ImVec2 automatic = w->Pos;
    EXPECT_LT(g_settings.su_x, 0.0f);
    mouse = ImVec2(w->Pos.x + 40, w->Pos.y + w->Size.y - 6);
    overlays(5000);
    for (int i = 0; i < 10; ++i)
        overlays();
    EXPECT_GT(g_summary_alpha, 0.9f) << "hovered past su_t";

    mouse_down = true;
    overlays();
    for (int i = 1; i <= 4; ++i) {
        mouse = ImVec2(mouse.x + 30, mouse.y + 20);
        overlays();
    }
    mouse_down = false;
    overlays();
    EXPECT_FLOAT_EQ(g_settings.su_x, automatic.x + 120) << "dragged from the automatic place";
    EXPECT_FLOAT_EQ(g_settings.su_y, automatic.y + 80);
    EXPECT_FLOAT_EQ(w->Pos.x, automatic.x + 120);
    mouse = ImVec2(-1000, -1000);
    for (int i = 0; i < 40; ++i)
        overlays();
    EXPECT_LT(g_summary_alpha, 0.02f) << "fades once the pointer leaves after su_t";
}

TEST_F(OverlayFrames, UnknownSkillsAreQueuedOnceUpToTheCapAndTheIndexIsRead)
{
    const std::string index = build_icon_index_path();
    ASSERT_FALSE(index.empty());
    ASSERT_TRUE(platform::write_file_replace(index, "12\t/file/AB12/2.png\r\n"
                                                    "4294967308\t/file/AB12/3.png\n" // past 32 bits: not id 12
                                                    "13\tnot-a-path\n"
                                                    "15\t/file/AB12/\n" // cut short: no file id, no ".png"
                                                    "16\t/file/AB12/7.pn\n"
                                                    "no tab here\n"
                                                    "0\t/file/AB12/4.png\n"
                                                    "14\t\n"));
    g_icon_lock_ready.store(1);
    g_icon_index_loaded = false;
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        g_skill_icon_paths.clear();
        g_pending_skill_ids.clear();
        for (uint32_t id = 100000; id < 100000 + 500 - 1; ++id)
            g_pending_skill_ids.push_back(id);
    }
    ImGui::NewFrame(); // texture calls outside a frame are fine; the frame keeps ImGui's checks on
    EXPECT_EQ(find_skill_icon_texture(StreamerCast{7, "", 0, 1}), nullptr);
    EXPECT_EQ(find_skill_icon_texture(StreamerCast{7, "", 0, 1}), nullptr);
    EXPECT_EQ(find_skill_icon_texture(StreamerCast{8, "", 0, 1}), nullptr);
    ImGui::EndFrame();
    std::lock_guard<std::mutex> lock(g_icon_lock);
    EXPECT_EQ(g_pending_skill_ids.size(), 500u) << "7 queued once, 8 not past the cap of 500";
    EXPECT_EQ(g_pending_skill_ids.back(), 7u);
    ASSERT_EQ(g_skill_icon_paths.size(), 1u);
    EXPECT_EQ(g_skill_icon_paths[12], "/file/AB12/2.png");
    g_pending_skill_ids.clear();
    g_skill_icon_paths.clear();
}

// An index far larger than the add-on's lookups make is read on the frame up to its bound only: the
// lines past it are not used.
TEST_F(OverlayFrames, TheIndexIsReadUpToItsBound)
{
    std::string text = "12\t/file/AB12/2.png\n";
    while (text.size() <= k_icon_index_max)
        text += "13\t/file/AB12/3.png\n";
    text += "14\t/file/AB12/4.png\n";
    ASSERT_TRUE(platform::write_file_replace(build_icon_index_path(), text));
    g_icon_lock_ready.store(1);
    g_icon_index_loaded = false;
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        g_skill_icon_paths.clear();
    }
    ImGui::NewFrame();
    find_skill_icon_texture(StreamerCast{7, "", 0, 1});
    ImGui::EndFrame();
    std::lock_guard<std::mutex> lock(g_icon_lock);
    EXPECT_EQ(g_skill_icon_paths.count(12), 1u);
    EXPECT_EQ(g_skill_icon_paths.count(13), 1u);
    EXPECT_EQ(g_skill_icon_paths.count(14), 0u) << "read past the bound";
    g_pending_skill_ids.clear();
    g_skill_icon_paths.clear();
}
