// The content area: the status bar's height, place and fields, the narrow-table font scaling, the
// view dispatch, the notices about a missing combat add-on or module (with a module of our own that
// exports "e3" and "e5"), and push/pop balance over every view key in whole meter windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/system.h"
#include "tests/meter/test_meter_window_fixture.h"
#include "uikit/drawing_kit.h"
#include "uikit/side_window_data.h"
#include "views/arcdps_presence.h"

namespace {

// Marker colours: draw() puts them into the palette, and the tests then find the dim and the
// normal texts by searching the vertices for these exact values. They must differ from each other
// and from the other colours drawn.
constexpr ImU32 k_dim = 0xff123456;
constexpr ImU32 k_text = 0xff00ff01;

// The expected texts further down come from these fields: 61999 ms gives "1:01", 12345 gives
// "12,3k", 950 gives "Du 950" and the 5 of the S record "Spieler 5". Bert's row carries the
// own-player flag (1 where Anna and Carl have 0), hence "Platz 2/3". Changing a value here means
// changing StatusFieldTexts too.
const char* const k_fight_text =
    "S\t0\t5\n"
    "F\tBoss\t1\t61999\t1\t1\t500000\t12345\t\t0\t950\t-1\n"
    "R\t1\tAnna\tDruid\t#20c020\t1\t0\t30\t30\t300\t50\t-1\ta.1\n"
    "R\t2\tBert\tReaper\t#20c020\t1\t1\t20\t20\t200\t30\t-1\tb.1\n"
    "R\t3\tCarl\tHerald\t#20c020\t1\t0\t10\t10\t100\t20\t-1\tc.1\n";
// Has rows but no F record, which is how the tests get a list of players without a fight. The S
// record stays, so the player count can still be shown.
const char* const k_rows_only_text =
    "S\t0\t5\n"
    "R\t1\tAnna\tDruid\t#20c020\t1\t0\t30\t30\t300\t50\t-1\ta.1\n";

// Copies without a length check: the key and its terminator must fit the settings field.
void set_tab(const char* tab) { std::strcpy(g_settings.tab, tab); }

// The content area on its own, in a plain window of known size at (10, 10) with padding (8, 8).
class ContentArea : public MeterFrames {
protected:
    // The selected player is a global that outlives the fixture, so it is cleared both here and in
    // TearDown; otherwise a drill-down chosen in one test would change the view in the next.
    void SetUp() override
    {
        MeterFrames::SetUp();
        g_settings.lang = 1; // German texts and numbers, whatever the machine's language
        g_selected_player.clear();
        model(k_fight_text);
    }
    void TearDown() override
    {
        g_selected_player.clear();
        MeterFrames::TearDown();
    }
    static void model(const char* text) { parse_live_view_text(text, g_live_view); }

    // Plain copies of what one frame produced, taken while the window is still open, so a test can
    // compare two frames after ImGui has reused its buffers.
    struct Drawn {
        ImRect window_inner;   // the test window's content rectangle
        ImRect child;          // the region "content"
        float child_scale = 0; // its font scale
        ImRect last_item;      // the status bar's item, or the child when there is none
        int first_vertex = 0;  // the test window's vertices from the content area on
        std::vector<float> text_x; // x of the status texts' vertices
    };

    // Runs one complete frame and measures it. The clock moves before anything is drawn, so the
    // content sees the time with advance_ms already added; passing 0 draws a second frame at the
    // same instant.
    Drawn draw(ImVec2 size = ImVec2(400, 300), uint64_t advance_ms = 16, uint8_t click_through = 0)
    {
        platform::manual_clock().advance(advance_ms);
        ImGui::SetCurrentContext(loader->context);
        // ImGui's own time step stays fixed whatever advance_ms is: a jump of 10 s concerns the
        // platform clock and not ImGui's timing.
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(size);
        // Begin reads the padding, so it has to be pushed before the window opens; the pop follows
        // End.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
        ImGui::Begin("content test", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings);
        Drawn d;
        ImGuiWindow* w = ImGui::GetCurrentWindow();
        d.window_inner = ImRect(w->ContentRegionRect.Min, w->ContentRegionRect.Max);
        // Begin has already added the window's background, so counting from here leaves those
        // vertices out.
        d.first_vertex = w->DrawList->VtxBuffer.Size;
        MeterPalette pal;
        build_theme_palette(pal);
        pal.dim_text = k_dim;
        pal.text = k_text;
        pal.fairy = 0;
        draw_meter_content(pal, click_through);
        // Must directly follow the drawing call, because any further item would replace ImGui's
        // last item.
        d.last_item = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        // ImGui collects the children begun in this frame, in order, so entry 0 is the content
        // region.
        if (w->DC.ChildWindows.Size > 0) {
            ImGuiWindow* c = w->DC.ChildWindows[0];
            d.child = ImRect(c->Pos, ImVec2(c->Pos.x + c->Size.x, c->Pos.y + c->Size.y));
            d.child_scale = c->FontWindowScale;
            // Reset only when a child exists; a frame without one would leave the previous count
            // standing.
            child_dim_vertices = 0;
            for (int i = 0; i < c->DrawList->VtxBuffer.Size; ++i)
                child_dim_vertices += c->DrawList->VtxBuffer[i].col == k_dim;
        }
        // A child window draws into its own list, so text vertices found in the parent's list
        // belong to the status bar and not to the view.
        for (int i = d.first_vertex; i < w->DrawList->VtxBuffer.Size; ++i)
            if (w->DrawList->VtxBuffer[i].col == k_text)
                d.text_x.push_back(w->DrawList->VtxBuffer[i].pos.x);
        ImGui::End();
        ImGui::PopStyleVar();
        ImGui::Render();
        return d;
    }

    int child_dim_vertices = 0;
};

} // namespace

// [SECTION] Status bar

TEST_F(ContentArea, StatusBarHeightAndPlace)
{
    // The 19 px expected below hold for a 13 px font, so the test stops here if the context has
    // another one.
    ASSERT_FLOAT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, 13.0f) << "the default font of the test context";
    g_settings.sb = 1;
    // This frame creates the window and its child; the measurements come from the second one.
    draw();
    const Drawn d = draw();
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // With ImGui's default spacing of 4: the content ends at y = 10 + 300 - 8 = 302, the region at
    // 302 - 23 = 279, and the bar runs from 283 to 302.
    EXPECT_FLOAT_EQ(d.child.Max.y, d.window_inner.Max.y - (spacing + 19.0f)) << "the region ends above the bar";
    EXPECT_FLOAT_EQ(d.last_item.Min.y, d.child.Max.y + spacing);
    EXPECT_FLOAT_EQ(d.last_item.GetHeight(), 19.0f);
    EXPECT_FLOAT_EQ(d.last_item.GetWidth(), d.window_inner.GetWidth());

    set_tab("compact");
    const Drawn compact = draw();
    EXPECT_FLOAT_EQ(compact.child.Max.y, compact.window_inner.Max.y) << "no status bar in the compact view";
    set_tab("dmg");
    g_settings.sb = 0;
    const Drawn off = draw();
    EXPECT_FLOAT_EQ(off.child.Max.y, off.window_inner.Max.y);
    EXPECT_TRUE(off.text_x.empty());
}

TEST_F(ContentArea, StatusFieldTexts)
{
    struct Case {
        uint32_t kind;
        const char* text;
    };
    // Kinds 6 and 7 show "-" because no current values are present yet, while kind 0 and numbers
    // outside the known range give an empty text. The time is cut to whole seconds, not rounded:
    // 61999 ms is 1:01.
    const Case with_fight[] = {
        {0, ""},
        {1, "1:01"},
        {2, "Boss"},
        {3, "Gruppe 12,3k"},
        {4, "Du 950"},
        {5, "Platz 2/3"},
        {6, "-"},
        {7, "-"},
        {8, "Spieler 5"},
        {10, ""},
        {0xffffffffu, ""},
    };
    for (const Case& c : with_fight)
        EXPECT_EQ(format_status_field(c.kind), c.text) << "kind " << c.kind;
    // Kind 9 depends on when the test runs, so its shape is checked instead of a fixed text.
    EXPECT_TRUE(std::regex_match(format_status_field(9), std::regex("[0-2][0-9]:[0-5][0-9]")));

    // This flag turns kinds 6 and 7 from "-" into numbers: 1500 is shortened to "1,5k", 800 stays
    // written out.
    g_side_window_data.current_present = 1;
    g_side_window_data.group_dps_now = 1500;
    g_side_window_data.own_dps_now = 800;
    EXPECT_EQ(format_status_field(6), "Jetzt 1,5k");
    EXPECT_EQ(format_status_field(7), "Jetzt Du 800");

    set_tab("boons");
    EXPECT_EQ(format_status_field(5), "-") << "the rank only in the damage and compact views";
    set_tab("compact");
    EXPECT_EQ(format_status_field(5), "Platz 2/3");
    // Anna's own-player flag is 0, so there is a fight and a damage tab but no row to rank.
    model("F\tBoss\t1\t1000\nR\t1\tAnna\tDruid\t#20c020\t1\t0\t30\t30\t300\t50\t-1\ta.1\n");
    EXPECT_EQ(format_status_field(5), "-") << "no own row";

    model(k_rows_only_text);
    for (uint32_t kind = 1; kind <= 5; ++kind)
        EXPECT_EQ(format_status_field(kind), "-") << "kind " << kind << " without a fight";
    EXPECT_EQ(format_status_field(8), "Spieler 5");
}

TEST_F(ContentArea, FieldsKeepTheirThirds)
{
    g_settings.sb = 1;
    g_settings.sb_l = 1;
    g_settings.sb_c = 0;
    g_settings.sb_r = 8;
    const Drawn d = draw();
    ASSERT_FALSE(d.text_x.empty());
    // With a 400 px window the content runs from x = 18 to 402, so the thirds meet at 146 and 274;
    // the left text should start near 22 and the right one end near 398.
    const float x = d.window_inner.Min.x;
    const float w = d.window_inner.GetWidth();
    int left = 0, centre = 0, right = 0;
    float right_max = 0, left_min = 1e9f;
    for (float vx : d.text_x) {
        if (vx < x + w / 3) {
            ++left;
            left_min = std::min(left_min, vx);
        } else if (vx < x + 2 * w / 3) {
            ++centre;
        } else {
            ++right;
            right_max = std::max(right_max, vx);
        }
    }
    EXPECT_GT(left, 0);
    EXPECT_EQ(centre, 0) << "kind 0 leaves the centre empty";
    EXPECT_GT(right, 0);
    EXPECT_NEAR(left_min, x + 4, 1.0f);
    EXPECT_NEAR(right_max, x + w - 4, 1.0f) << "right-aligned 4 pixels inside";

    g_settings.sb_c = 8;
    const Drawn c = draw();
    // The left and right fields are still drawn, so the extent is taken from vertices in the
    // middle third alone. The tolerance allows for glyph shapes not filling their advance width.
    float lo = 1e9f, hi = -1e9f;
    for (float vx : c.text_x)
        if (vx >= x + w / 3 && vx < x + 2 * w / 3) {
            lo = std::min(lo, vx);
            hi = std::max(hi, vx);
        }
    EXPECT_NEAR((lo + hi) / 2, x + w / 2, 1.5f) << "the centre field is centred";
}

// [SECTION] Narrow tables

TEST_F(ContentArea, NarrowTablesShrinkTheirFont)
{
    struct Case {
        const char* tab;
        bool player;
        uint8_t tblfit;
        float em;
        float scale;
        float stored_em;
    };
    // The scale is the width in em divided by 15, held between 0.8 and 1, and the stored width is
    // em divided by that scale. So 14 em gives 14/15 and 15 em; 10 em would give 0.67, is held at
    // 0.8 and stores 12.5. With tblfit off, on dmg, or on cleanse without a player, the scale
    // stays 1.
    const Case cases[] = {
        {"deaths", false, 1, 12, 0.8f, 15},   {"deaths", false, 1, 14, 14.0f / 15, 15},
        {"deaths", false, 1, 10, 0.8f, 12.5f}, {"deaths", false, 1, 20, 1, 20},
        {"deaths", false, 0, 12, 1, 12},       {"tskill", false, 1, 12, 0.8f, 15},
        {"raid", false, 1, 12, 0.8f, 15},      {"cleanse", true, 1, 12, 0.8f, 15},
        {"cleanse", false, 1, 12, 1, 12},      {"dmg", false, 1, 12, 1, 12},
    };
    for (const Case& c : cases) {
        set_tab(c.tab);
        g_selected_player = c.player ? "2" : "";
        g_settings.tblfit = c.tblfit;
        // The 16 px are the padding on both sides, which leaves exactly em font heights of 13 px:
        // 12 em needs a window of 172 px.
        const Drawn d = draw(ImVec2(c.em * 13.0f + 16.0f, 300));
        EXPECT_NEAR(d.child_scale, c.scale, 1e-5) << c.tab << " at " << c.em;
        EXPECT_NEAR(g_content_width_em, c.stored_em, 1e-4) << c.tab << " at " << c.em;
    }
}

// [SECTION] Dispatch and waiting texts

TEST_F(ContentArea, EveryViewKeyGoesToItsView)
{
    struct Case {
        const char* tab;
        bool player;
        ContentView view;
    };
    // The model has a fight, so no key has to wait for data. The pairs for taken and dmg differ
    // only in the selected player, which decides between drill-down and bars; an unknown key falls
    // back to the bars.
    const Case cases[] = {
        {"boons", false, ContentView::boons},
        {"def", false, ContentView::defence},
        {"deaths", false, ContentView::deaths},
        {"tskill", false, ContentView::enemy_skills},
        {"cleanse", false, ContentView::cleanses},
        {"debuff", false, ContentView::boss_conditions},
        {"raid", false, ContentView::raid_check},
        {"taken", true, ContentView::taken_drilldown},
        {"taken", false, ContentView::bars},
        {"dmg", true, ContentView::skill_drilldown},
        {"dmg", false, ContentView::bars},
        {"cc", false, ContentView::bars},
        {"heal", false, ContentView::bars},
        {"unknown", false, ContentView::bars},
    };
    for (const Case& c : cases) {
        set_tab(c.tab);
        g_selected_player = c.player ? "2" : "";
        draw();
        EXPECT_EQ(g_content_frame.view, c.view) << c.tab;
        EXPECT_EQ(g_content_frame.waiting_text, 0) << c.tab;
    }
    // Comes after the table because test mode overrides the tab: the same two keys gave their own
    // views above.
    g_test_mode = 1;
    set_tab("boons");
    draw();
    EXPECT_EQ(g_content_frame.view, ContentView::bars) << "test mode shows the bars";
    set_tab("raid");
    draw();
    EXPECT_EQ(g_content_frame.view, ContentView::bars) << "also for raid";
}

TEST_F(ContentArea, WithoutAFightTheDamageBarsNeedRowsAndNoPlayer)
{
    model(k_rows_only_text);
    draw();
    EXPECT_EQ(g_content_frame.view, ContentView::bars) << "rows without a fight record";
    // The rows are still there; the selection alone takes the bars away, since a drill-down needs
    // a fight.
    g_selected_player = "1";
    draw();
    EXPECT_EQ(g_content_frame.view, ContentView::none);
    EXPECT_EQ(g_content_frame.waiting_text, 1);
    EXPECT_GT(child_dim_vertices, 0) << "in the dim text colour";
    g_selected_player.clear();
    set_tab("boons");
    draw();
    EXPECT_EQ(g_content_frame.waiting_text, 1);
    set_tab("raid");
    draw();
    EXPECT_EQ(g_content_frame.view, ContentView::raid_check) << "the check needs no fight";
    set_tab("dmg");
    // Neither fight nor rows: now the dmg tab waits even without a selected player.
    model("S\t1\t0\n");
    draw();
    EXPECT_EQ(g_content_frame.waiting_text, 1);
}

TEST_F(ContentArea, HealViewWithoutItsModule)
{
    // The test relies on the real lookup failing, so a process that has this module loaded cannot
    // run it.
    ASSERT_FALSE(is_module_loaded("arcdps_healing_stats.dll"));
    set_tab("heal");
    draw();
    EXPECT_EQ(g_content_frame.healing_notice, 1);
    EXPECT_EQ(g_content_frame.view, ContentView::bars) << "with a fight: the notice and the bars";
    // Counted first because operator[] would insert a 0 itself and make the next check pass
    // without any lookup.
    ASSERT_EQ(g_module_presence.count("arcdps_healing_stats.dll"), 1u);
    EXPECT_EQ(g_module_presence["arcdps_healing_stats.dll"], 0);
    model(k_rows_only_text);
    draw();
    EXPECT_EQ(g_content_frame.healing_notice, 1);
    EXPECT_EQ(g_content_frame.view, ContentView::none) << "without a fight: only the notice";
    EXPECT_EQ(g_content_frame.waiting_text, 0);

    // The forged entry shows which answer is used: after 1 s the cached 1 still hides the notice,
    // and after 10 s more the cache is emptied and the real lookup brings it back.
    g_module_presence["arcdps_healing_stats.dll"] = 1; // as if it had been found
    draw(ImVec2(400, 300), 1000);
    EXPECT_EQ(g_content_frame.healing_notice, 0) << "the cached answer holds";
    draw(ImVec2(400, 300), 10000);
    EXPECT_EQ(g_content_frame.healing_notice, 1) << "the cache is emptied after 10 s";
}

TEST_F(ContentArea, ArcdpsNoticeAfterCombatWithoutItsEvents)
{
    model("S\t0\t0\n");
    set_tab("boons");
    set_in_combat(true);
    // Time is counted from one combat frame to the next, so this frame with no advance only sets
    // the starting point; the next adds its full 5000 ms.
    draw(ImVec2(400, 300), 0);
    draw(ImVec2(400, 300), 5000);
    EXPECT_EQ(g_combat_without_arcdps_ms, 5000u);
    EXPECT_EQ(g_content_frame.arcdps_notice, 0);
    EXPECT_EQ(g_content_frame.waiting_text, 1);
    set_in_combat(false);
    draw(ImVec2(400, 300), 1000);
    set_in_combat(true);
    // The frame before this one was out of combat, so the 14000 ms are dropped and the sum stays
    // at 5000. The next frames bring it to 7999 and then to 8000, where the search for the exports
    // runs.
    draw(ImVec2(400, 300), 14000);
    EXPECT_EQ(g_combat_without_arcdps_ms, 5000u) << "the gap out of combat is not counted";
    draw(ImVec2(400, 300), 2999);
    EXPECT_EQ(g_content_frame.arcdps_notice, 0) << "7999 ms";
    EXPECT_EQ(g_arcdps_present.load(), -1) << "no test before 8 s";
    draw(ImVec2(400, 300), 1);
    EXPECT_EQ(g_arcdps_present.load(), 0) << "nothing of the process exports e3 and e5";
    EXPECT_EQ(g_content_frame.arcdps_notice, 1);
    EXPECT_EQ(g_content_frame.waiting_text, 0) << "the notice replaces the waiting text";

    // Loaded after the search has already stored 0, to show how long that answer lasts: exactly
    // 10000 ms later it still holds, one more millisecond leads to a new search.
    void* module = platform::load_library(KESTRIX_TEST_MODULE);
    ASSERT_NE(module, nullptr) << platform::last_library_error();
    draw(ImVec2(400, 300), 10000);
    EXPECT_EQ(g_content_frame.arcdps_notice, 1) << "a 0 stays valid for 10 s";
    draw(ImVec2(400, 300), 1);
    EXPECT_EQ(g_arcdps_present.load(), 1) << "our module exports e3 and e5";
    EXPECT_EQ(g_content_frame.arcdps_notice, 0);
    EXPECT_EQ(g_content_frame.waiting_text, 1);
    // Freed only after the frames that had to find its exports.
    platform::free_library(module);

    g_arcdps_seen.store(1);
    draw();
    EXPECT_EQ(g_combat_without_arcdps_ms, 0u) << "an arcdps event ends the count";
    // The flag is global, and left set it would keep later tests from counting combat time.
    g_arcdps_seen.store(0);
}

TEST_F(ContentArea, ReceivingOrAFightHidesTheArcdpsNotice)
{
    // Sets up the state the previous test reached step by step: a count far above 8 s and a
    // negative answer. The time stamp must be current, or the 0 would count as expired and be
    // searched for again.
    g_combat_without_arcdps_ms = 60000;
    g_arcdps_present.store(0);
    g_last_presence_test_ms = platform::tick_ms64();
    set_tab("boons");
    model("S\t1\t0\n");
    draw();
    EXPECT_EQ(g_content_frame.arcdps_notice, 0) << "data is arriving";
    model("S\t0\t0\nF\tBoss\t1\t1000\n");
    draw();
    EXPECT_EQ(g_content_frame.arcdps_notice, 0) << "a fight is shown";
    EXPECT_EQ(g_content_frame.view, ContentView::boons);
}

TEST_F(ContentArea, ClickThroughRegionTakesNoInput)
{
    draw(ImVec2(400, 300), 16, 1);
    // ImGui keeps a window object across frames, so the pointer remains usable after the second
    // draw.
    ImGuiWindow* w = window("content test");
    ASSERT_EQ(w->DC.ChildWindows.Size, 1);
    // NoInputs combines several flags, so the masked value is compared with the whole mask; a
    // nonzero result alone could mean just one of them. The 0 expected later demands that all are
    // off.
    EXPECT_EQ(w->DC.ChildWindows[0]->Flags & ImGuiWindowFlags_NoInputs, ImGuiWindowFlags_NoInputs);
    draw(ImVec2(400, 300), 16, 0);
    EXPECT_EQ(w->DC.ChildWindows[0]->Flags & ImGuiWindowFlags_NoInputs, 0);
}

// [SECTION] Balance over every view key

TEST_F(MeterFrames, PushAndPopBalanceOverEveryViewKey)
{
    const char* const tabs[] = {"dmg",    "taken",   "cc",     "heal", "boons",   "def",   "deaths",
                                "tskill", "cleanse", "debuff", "raid", "compact", "bogus"};
    const char* const themes[] = {"details", "classic", "zevuzizuvo", "fairy"};
    // A second window is switched on, so a frame covers the extra slot as well; it gets the same
    // tab as the main one.
    g_window_slots[1].used = 1;
    g_window_alpha[1] = 1.0f;
    int frames = 0;
    for (const char* theme : themes)
        for (const char* tab : tabs)
            for (int variant = 0; variant < 4; ++variant) {
                std::strcpy(g_settings.theme, theme);
                std::strcpy(g_settings.tab, tab);
                // The variants mix the switches: 1 has the status bar and a selected player, 2 is
                // locked with click-through and in test mode, 3 has the status bar, is locked and
                // has opacity 0. The frame setting runs 0, 1, 2, 0.
                g_settings.sb = variant & 1;
                g_settings.locked = g_settings.clickthru = (variant & 2) ? 1 : 0;
                g_settings.opacity = variant == 3 ? 0.0f : 0.92f;
                g_settings.frame = variant % 3;
                g_test_mode = variant == 2;
                g_selected_player = variant == 1 ? "7" : "";
                std::strcpy(g_window_slots[1].settings.tab, tab);
                frame();
                ++frames;
                EXPECT_TRUE(drawn(meter_window_name(0))) << theme << " " << tab;
            }
    // The last variant already leaves both off; clearing them here keeps that true if the variants
    // change.
    g_test_mode = 0;
    g_selected_player.clear();
    // 4 themes, 13 keys and 4 variants make 208 frames, so a key added to or dropped from the
    // table has to be reflected here.
    EXPECT_EQ(frames, 4 * 13 * 4);
}
