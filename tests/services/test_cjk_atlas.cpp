// The Chinese font atlas: when atlases are built, swapped and retired, with a fake texture factory and
// the manual clock. Builds run on their real threads; a test waits for a build's thread before the next
// frame looks at it, so nothing depends on how long a build takes.
//
// [SECTION] Fixture
// [SECTION] What is built
// [SECTION] Rebuild rules
// [SECTION] Failures
// [SECTION] Release
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/addon_state.h"
#include "core/cjk_glyphs.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "services/fonts.h"
#include "tools/loader/test_loader.h"

// [SECTION] Fixture

namespace {

// The UTF-8 bytes of U+5F20 and U+4F1F, three bytes each; the first is k_zhang.
constexpr char k_zhang_wei[] = "\xE5\xBC\xA0\xE4\xBC\x9F"; // 张伟
constexpr ImWchar k_zhang = 0x5F20;
constexpr ImWchar k_long = 0x9F99; // 龙, in no interface text

// Each texture handle is a heap int of its own, so live holds exactly the handles not yet
// released, and the counters let a test tell a second build or a late release from the expected
// one.
struct FakeTextures final : FontTextureFactory {
    bool fail = false;
    int created = 0;
    int released = 0;
    std::set<void*> live;
    int last_width = 0;
    void* create_texture(const unsigned char* rgba, int32_t width, int32_t height) override
    {
        // A refusal returns null and leaves created unchanged, so created counts successful
        // textures only.
        if (fail || !rgba || height <= 0)
            return nullptr;
        ++created;
        last_width = width;
        void* t = new int(created);
        live.insert(t);
        return t;
    }
    void release_texture(void* t) override
    {
        ++released;
        live.erase(t);
        delete static_cast<int*>(t);
    }
};

class CjkAtlas : public ::testing::Test {
protected:
    // Puts back the shared globals that these tests read or change, because one test's language,
    // fight state or warning flags would otherwise decide another's builds.
    void SetUp() override
    {
        loader = test_loader_create(true);
        g_loader_api = &loader->api;
        // From here time moves only through advance(), so limits such as 59,999 against 60,000 ms
        // can be tested exactly.
        platform::install_manual_clock(1'000'000);
        set_font_texture_factory(&textures);
        reset_settings_to_defaults();
        // 1 is the German interface; the tests switch to 3 for the Chinese one.
        g_settings.lang = 1;
        g_ui_language_chinese = 0;
        g_in_combat = 0;
        g_game_running = 0;
        g_fight_active = 0;
        g_view_fight_running = 0;
        g_auto_hide_until_ms = 0;
        g_font_load_warned = 0;
        g_font_texture_warned = 0;
        init_glyph_lock();
        reset_cjk_glyphs_for_test();
    }
    void TearDown() override
    {
        g_font_build_hook = nullptr;
        // The fonts go while the factory is still installed, since its release_texture is what
        // empties live for the check below.
        release_fonts_at_unload();
        EXPECT_TRUE(textures.live.empty()) << "every texture made was released";
        set_font_texture_factory(nullptr);
        g_loader_api = nullptr;
        platform::remove_manual_clock();
        test_loader_destroy(loader);
        reset_cjk_glyphs_for_test();
        g_in_combat = 0;
        g_ui_language_chinese = -1;
    }
    // One frame of the render callback: the upkeep, then an ImGui frame (the frame count moves on).
    void frame()
    {
        update_cjk_font();
        test_loader_frame(loader);
    }
    // Waits for every running build's thread, then runs a frame that takes the results over.
    void settle()
    {
        // Covers the label's slot as well as the two atlas slots. The wait only lets the threads
        // end; the finished results are picked up on this thread afterwards.
        for (FontSlot& slot : g_font_slots)
            if (slot.building && slot.building->thread)
                platform::wait_thread(slot.building->thread, platform::k_wait_forever);
        frame();
    }
    void advance(uint64_t ms) { platform::manual_clock().advance(ms); }
    ImFont* active_font() const { return g_active_font_slot >= 0 ? g_font_slots[g_active_font_slot].font : nullptr; }
    // The lookup without fallback returns null for a missing glyph; the ordinary one would return
    // the fallback glyph and hide the gap.
    static bool has_glyph(ImFont* font, ImWchar c) { return font && font->FindGlyphNoFallback(c) != nullptr; }
    int log_count(const char* message) const
    {
        int n = 0;
        // Only a line with this exact text, at warning level and on the add-on's own channel
        // counts.
        for (const TestLoaderLogLine& l : loader->log_lines)
            n += l.message == message && l.level == k_log_warning && l.channel == "QEL Kestrix" ? 1 : 0;
        return n;
    }
    // Brings up the first atlas for a Chinese name and returns its font.
    ImFont* reach_active()
    {
        // The first frame starts the build and settle() takes it over. The clock does not move
        // meanwhile, so the atlas has age 0 on return. The result is null if no atlas became
        // active.
        collect_cjk_glyphs(k_zhang_wei);
        frame();
        settle();
        return active_font();
    }

    TestLoader* loader = nullptr;
    FakeTextures textures;
};

// A code point of the Chinese interface texts that no test name holds.
ImWchar interface_only_character()
{
    for (size_t i = 0; i < k_chinese_text_table_size; ++i) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(k_chinese_text_table[i].text);
        // Moving on byte by byte is enough: continuation bytes run from 0x80 to 0xBF, so none
        // passes the test for a three-byte lead, 0xE0 to 0xEF. The checks of s[1] and s[2] stop at
        // the terminator before anything behind it is read.
        for (; *s; ++s)
            if ((*s & 0xF0) == 0xE0 && s[1] && s[2]) {
                // Four bits of the lead and six of each following byte: E7 AE 80 gives 0x7000 |
                // 0xB80 | 0, which is U+7B80.
                const ImWchar cp = static_cast<ImWchar>((*s & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F));
                // 0x4F1F is the second character of k_zhang_wei. A character from a test name
                // could be in an atlas without the interface set and would prove nothing.
                if (cp >= 0x4E00 && cp <= 0x9FFF && cp != k_zhang && cp != 0x4F1F && cp != k_long)
                    return cp;
            }
    }
    // 0 means that no character qualified; the caller asserts against it.
    return 0;
}

} // namespace

// [SECTION] What is built

TEST_F(CjkAtlas, GermanWithoutChineseNamesNeverBuilds)
{
    // The literal is split after \x9C because b and e are hex digits and would be read as part of
    // the escape. Umlauts and Cyrillic must not count as Chinese.
    collect_cjk_glyphs("Zarah \xC3\x9C" "berall \xD0\x9F\xD1\x80\xD0\xB8");
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(g_building_font_slot, -1);
    EXPECT_EQ(g_active_font_slot, -1);
    EXPECT_EQ(textures.created, 0);
    EXPECT_EQ(chinese_font_to_push(), nullptr);
}

TEST_F(CjkAtlas, AChineseNameBuildsTheSeenCharactersAndTheInterfaceSetComesWithTheLanguage)
{
    const ImWchar interface_char = interface_only_character();
    ASSERT_NE(interface_char, 0);
    collect_cjk_glyphs(k_zhang_wei);
    frame();
    EXPECT_EQ(g_building_font_slot, 0);
    // Mode 0 holds the seen characters, mode 1 adds the interface texts, and -1 means no atlas.
    EXPECT_EQ(g_font_build_mode, 0);
    EXPECT_EQ(chinese_font_to_push(), nullptr) << "nothing to push while the first atlas builds";
    settle();
    ImFont* names = active_font();
    ASSERT_EQ(g_active_font_slot, 0);
    EXPECT_EQ(chinese_font_to_push(), names);
    EXPECT_TRUE(has_glyph(names, k_zhang));
    EXPECT_TRUE(has_glyph(names, 'A'));
    EXPECT_FALSE(has_glyph(names, interface_char));
    EXPECT_FALSE(chinese_interface_wanted());
    EXPECT_EQ(translate("Schaden"), "Schaden") << "German stays German with a name atlas";

    g_settings.lang = 3;
    frame(); // the mode is below the wanted one: rebuilt at once
    // The rebuild goes into the other of the two slots, which is what lets the old atlas stay in
    // use.
    EXPECT_EQ(g_building_font_slot, 1);
    EXPECT_EQ(active_font(), names) << "the old atlas stays in use while the new one builds";
    settle();
    ASSERT_EQ(g_active_font_slot, 1);
    EXPECT_EQ(g_font_build_mode, 1);
    EXPECT_TRUE(has_glyph(active_font(), interface_char));
    EXPECT_TRUE(has_glyph(active_font(), k_zhang));
    EXPECT_TRUE(chinese_font_active());
    EXPECT_NE(translate("Schaden"), "Schaden");

    // The replaced atlas lives three more frames: draw data may still name its texture.
    EXPECT_EQ(g_retired_font_textures.size(), 1u);
    frame();
    frame();
    EXPECT_EQ(textures.released, 0);
    frame();
    EXPECT_EQ(textures.released, 1);
    EXPECT_TRUE(g_retired_font_textures.empty());
}

TEST_F(CjkAtlas, TheLanguageLabelSlotHoldsOnlyItsCharacters)
{
    // The first call finds no font, starts the build and returns null; a later call returns the
    // font.
    EXPECT_EQ(chinese_label_font(), nullptr);
    settle();
    ImFont* label = chinese_label_font();
    ASSERT_NE(label, nullptr);
    for (ImWchar c : {0x7B80, 0x4F53, 0x4E2D, 0x6587}) // 简体中文
        EXPECT_TRUE(has_glyph(label, c));
    EXPECT_FALSE(has_glyph(label, k_zhang));
    EXPECT_EQ(g_active_font_slot, -1) << "the label slot is no interface atlas";
    chinese_label_font();
    EXPECT_EQ(textures.created, 1) << "no second build at the same size";
}

// A size slider dragged while the label's build runs: the running build is kept and its font taken;
// the size reached is built once the running build has ended.
TEST_F(CjkAtlas, TheLanguageLabelWaitsForItsRunningBuildBeforeTheNextSize)
{
    // The gate is static because the hook's lambda captures nothing and can reach only static
    // objects.
    static std::mutex gate_mutex;
    static std::condition_variable gate_cv;
    static bool open = false;
    // The initialiser runs only once per process, so a repeated run of this test would otherwise
    // find the gate already open.
    open = false;
    g_font_build_hook = [] {
        std::unique_lock<std::mutex> lock(gate_mutex);
        gate_cv.wait(lock, [] { return open; });
    };
    g_settings.fsize = 16;
    EXPECT_EQ(chinese_label_font(), nullptr);
    // The address identifies the build: as long as the slot holds the same object, no size change
    // has replaced it.
    const FontBuild* first = g_font_slots[2].building.get();
    ASSERT_NE(first, nullptr);
    for (int32_t size = 17; size <= 20; ++size) {
        g_settings.fsize = size;
        frame();
        EXPECT_EQ(chinese_label_font(), nullptr);
        EXPECT_EQ(g_font_slots[2].building.get(), first) << "a new build at " << size;
        EXPECT_EQ(pending_font_build_count(), 0u) << "a build let go of at " << size;
    }
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        open = true;
    }
    gate_cv.notify_all();
    settle();
    ImFont* label = chinese_label_font(); // the size has moved on: the next build starts
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->FontSize, 16.0f);
    settle();
    label = chinese_label_font();
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->FontSize, 20.0f);
    // Sizes 16 and 20 only: 17, 18 and 19 were passed while the first build was held and never got
    // one.
    EXPECT_EQ(textures.created, 2);
    chinese_label_font();
    settle();
    EXPECT_EQ(textures.created, 2) << "no build at the size it has";
}

// [SECTION] Rebuild rules

TEST_F(CjkAtlas, ASizeChangeRebuildsAtOnceEvenInCombat)
{
    ASSERT_NE(reach_active(), nullptr);
    g_in_combat = 1;
    g_settings.fsize = 22;
    frame();
    EXPECT_EQ(g_building_font_slot, 1);
    settle();
    EXPECT_FLOAT_EQ(active_font()->FontSize, 22.0f);
}

TEST_F(CjkAtlas, NewNamesWaitWhileBusyUntilPendingTwentyAndActiveSixtySeconds)
{
    // pending_ms is how long the new character has waited and active_ms how old the atlas is when
    // the last frame decides. active_ms must not be below pending_ms, as their unsigned difference
    // is used.
    struct Case {
        const char* name;
        int busy; // 0 idle, 1 in combat, 2 fight active, 3 auto-hide delay
        uint64_t pending_ms;
        uint64_t active_ms;
        bool rebuilds;
    };
    const Case cases[] = {
        {"idle: at once", 0, 0, 0, true},
        {"combat, fresh atlas", 1, 0, 0, false},
        {"combat, pending just short", 1, 19'999, 90'000, false},
        {"combat, both long enough", 1, 20'000, 60'000, true},
        {"combat, atlas just too young", 1, 20'000, 59'999, false},
        {"fight active while the game runs", 2, 19'999, 90'000, false},
        {"inside the auto-hide delay", 3, 5'000, 90'000, false},
        {"auto-hide delay, both long enough", 3, 20'000, 60'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a first atlas of age 0 and a glyph set without the new character; what
        // the case before left would change both.
        release_fonts_at_unload();
        reset_cjk_glyphs_for_test();
        g_in_combat = 0;
        g_game_running = 0;
        g_fight_active = 0;
        g_auto_hide_until_ms = 0;
        ASSERT_NE(reach_active(), nullptr);
        // The atlas ages first and both times then run together: for 20,000 and 60,000 it is
        // 40,000 ms here and 20,000 after the character is seen, so the atlas reaches 60,000 just
        // as the wait reaches 20,000.
        advance(c.active_ms - c.pending_ms);
        g_in_combat = c.busy == 1;
        g_game_running = c.busy == 2;
        g_fight_active = c.busy == 2;
        // Far enough ahead that the delay still runs after the longest wait in the table.
        if (c.busy == 3)
            g_auto_hide_until_ms = platform::tick_ms64() + 1'000'000;
        collect_cjk_glyphs("\xE9\xBE\x99"); // 龙
        frame();                            // the glyphs are pending from here
        // With no waiting time, the frame above has already made the decision.
        if (c.pending_ms > 0) {
            EXPECT_EQ(g_building_font_slot, -1);
            advance(c.pending_ms);
            frame();
        }
        EXPECT_EQ(g_building_font_slot >= 0, c.rebuilds);
        if (c.rebuilds) {
            settle();
            EXPECT_TRUE(has_glyph(active_font(), k_long));
        }
    }
}

TEST_F(CjkAtlas, CharactersTheFontLacksOrBelowTheRangeNeverRebuild)
{
    ASSERT_NE(reach_active(), nullptr);
    collect_cjk_glyphs("\xEA\xB0\x80 \xC3\xA9 \xCE\xA9 " "\xE5\xBC\xA0"); // 가 é Ω and a known 张
    frame();
    EXPECT_EQ(g_building_font_slot, -1);
    // The flag must stay clear too, or a rebuild would merely be postponed.
    EXPECT_EQ(g_glyph_rebuild_pending.load(), 0);
}

// [SECTION] Failures

TEST_F(CjkAtlas, AFirstBuildWithoutTextureWarnsOnceAndIsNotRetried)
{
    textures.fail = true;
    g_settings.lang = 3;
    frame();
    EXPECT_EQ(log_count("Chinese font did not load - the add-on stays in English."), 0) << "not on the first frame";
    settle();
    EXPECT_EQ(active_font(), nullptr);
    EXPECT_EQ(log_count("Chinese font: could not create the font texture."), 1);
    // Every build sets a new start time, so an unchanged value later proves that none was started.
    const uint64_t started = g_font_slots[0].build_start;
    // Exactly 10,000 ms is not yet too long; the warning comes with the next millisecond and then
    // stays at one however many frames follow.
    advance(10'000);
    frame();
    EXPECT_EQ(log_count("Chinese font did not load - the add-on stays in English."), 0);
    advance(1);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(log_count("Chinese font did not load - the add-on stays in English."), 1);
    // Well past the sixty seconds after which a failed rebuild is tried again, so that rule does
    // not apply to a first build.
    advance(120'000);
    frame();
    EXPECT_EQ(g_font_slots[0].build_start, started) << "no retry without an active font";
    EXPECT_EQ(g_font_slots[0].building, nullptr);
    EXPECT_FALSE(chinese_font_active());
    EXPECT_EQ(translate("Schaden"), "Schaden");
}

TEST_F(CjkAtlas, AFailedRebuildKeepsTheActiveAtlasAndWaitsSixtySeconds)
{
    ImFont* first = reach_active();
    ASSERT_NE(first, nullptr);
    textures.fail = true;
    g_settings.fsize = 20;
    frame();
    settle();
    // One more frame after the failure, since a missing back-off would start the next build here.
    frame();
    EXPECT_EQ(active_font(), first);
    EXPECT_EQ(g_building_font_slot, -1);
    // The clock has stood still since the failure, so this is 59,999 ms after it and the single
    // millisecond below completes the sixty seconds.
    advance(59'999);
    frame();
    EXPECT_EQ(g_building_font_slot, -1) << "backing off";
    textures.fail = false;
    advance(1);
    frame();
    ASSERT_GE(g_building_font_slot, 0);
    settle();
    EXPECT_FLOAT_EQ(active_font()->FontSize, 20.0f);
}

// [SECTION] Release

TEST_F(CjkAtlas, LeavingChineseReleasesTheTwoSlotsAtOnceButNotTheLabel)
{
    g_settings.lang = 3;
    frame();
    settle();
    ASSERT_NE(active_font(), nullptr);
    chinese_label_font();
    settle();
    ASSERT_NE(g_font_slots[2].font, nullptr);
    g_settings.lang = 1;
    frame();
    EXPECT_EQ(g_active_font_slot, -1);
    EXPECT_EQ(g_font_build_mode, -1);
    EXPECT_EQ(g_font_slots[0].font, nullptr);
    EXPECT_NE(g_font_slots[2].font, nullptr);
    EXPECT_EQ(chinese_font_to_push(), nullptr);
    // Three frames let the retired atlas texture go. Two textures were made, so a count of one
    // shows that the label's was kept.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(textures.released, 1);
}

TEST_F(CjkAtlas, ReleasingASlotDuringABuildHandsTheBuildOnInsteadOfWaiting)
{
    static std::mutex gate_mutex;
    static std::condition_variable gate_cv;
    static bool open = false;
    open = false;
    g_font_build_hook = [] {
        std::unique_lock<std::mutex> lock(gate_mutex);
        gate_cv.wait(lock, [] { return open; });
    };
    g_settings.lang = 3;
    frame();
    ASSERT_NE(g_font_slots[0].building, nullptr);
    // The gate is opened further down on this same thread, so a release that waited for the build
    // would never return.
    release_font_slot(g_font_slots[0]); // the build is held at the gate: no way to wait it out
    EXPECT_EQ(g_font_slots[0].building, nullptr);
    EXPECT_EQ(pending_font_build_count(), 1u);
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        open = true;
    }
    gate_cv.notify_all();
    release_fonts_at_unload(); // waits for the handed-on build's thread, then frees it
    EXPECT_EQ(pending_font_build_count(), 0u);
    // The build ended after its slot had let go of it, so its pixels never became a texture.
    EXPECT_EQ(textures.created, 0);
}

TEST_F(CjkAtlas, BusyMeansCombatAFightOrTheAutoHideDelay)
{
    struct Case {
        uint8_t combat, running, fight, view_fight;
        uint64_t hide_until;
        bool busy;
    };
    // The manual clock stands still, so now stays exact for the whole table.
    const uint64_t now = platform::tick_ms64();
    // A fight counts only while the game runs, a viewed fight only while it does not, and the
    // delay is over at its end time: now + 1 is busy, now is not.
    const Case cases[] = {
        {0, 0, 0, 0, 0, false},       {1, 0, 0, 0, 0, true},        {0, 1, 1, 0, 0, true},
        {0, 1, 0, 1, 0, false},       {0, 0, 1, 0, 0, false},       {0, 0, 0, 1, 0, true},
        {0, 0, 0, 0, now + 1, true}, {0, 0, 0, 0, now, false},
    };
    for (const Case& c : cases) {
        g_in_combat = c.combat;
        g_game_running = c.running;
        g_fight_active = c.fight;
        g_view_fight_running = c.view_fight;
        g_auto_hide_until_ms = c.hide_until;
        // Without the casts the uint8_t values would be printed as characters.
        EXPECT_EQ(is_ui_busy(), c.busy) << int(c.combat) << int(c.running) << int(c.fight) << int(c.view_fight)
                                        << " " << c.hide_until - now;
    }
    // TearDown puts back only g_in_combat of the five values changed here.
    g_game_running = 0;
    g_fight_active = 0;
    g_view_fight_running = 0;
    g_auto_hide_until_ms = 0;
}
