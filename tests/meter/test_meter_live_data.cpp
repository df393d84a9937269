// The live data of a meter window: the protocol version of an answer, the choice between the
// companion's and the own text, the rebuild cadence of the own text, the side model, the theme
// push and the companion's stage-picture paths. The companion's side is a link state of our own
// making installed as the answer reader; the own side is the real writer over the loaded engine.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "core/frame_state.h"
#include "core/view_services.h"
#include "platform/files.h"
#include "services/companion_link.h"
#include "services/design_file.h"
#include "tests/meter/test_meter_window_fixture.h"
#include "uikit/side_window_data.h"

namespace {

// [SECTION] A link state of our own

struct FakeLink {
    // Handed to the refresh on every read, even when the text is held back.
    CompanionAnswer answer;
    std::string text;
    // Goes up each time the reader hands out its text, so a test can tell whether an answer was
    // taken over twice.
    int copies = 0;
};
// Global because the reader's signature has no context argument through which a test could pass
// its own state.
FakeLink g_link;

// Returns true when `text` was filled in. On false `text` keeps its old content, but `out` is
// current either way.
bool read_fake_link(int32_t, uint32_t handled_seq, bool copy_always, CompanionAnswer& out, std::string& text)
{
    // Must come before the early return: several tests change `ok` or `online` without raising
    // `seq`, and the refresh would miss the change if `out` were filled in only along with the
    // text.
    out = g_link.answer;
    // With answer 1 handled and still in place, the text is held back unless the caller sets
    // `copy_always`, which fetches a stored answer again under its old number.
    if (!copy_always && out.seq == handled_seq)
        return false;
    text = g_link.text;
    ++g_link.copies;
    return true;
}

// A small answer with one player row. The PV record stands on the third line because it counts
// only after a line end. `extra` goes behind the last line end, so it has to consist of whole
// records with their own line ends.
std::string companion_text(int32_t pv, const std::string& extra = "")
{
    return "T\tclassic\nS\t1\t4\nPV\t" + std::to_string(pv) + "\nR\t7\tAnna\tDruid\t#20c020\t1\t1\t10\t10\t100\t50\t-1\tanna.1\n" +
           extra;
}

// Tests put an answer into `g_link`, run one refresh with step() and read the globals it leaves
// behind. Time comes from the manual clock, so the build cadences can be checked to the
// millisecond.
class LiveData : public MeterFrames {
protected:
    void SetUp() override
    {
        MeterFrames::SetUp();
        // Puts the sequence number back to its start, so a test's first answer() carries number 1,
        // which the checks on `g_live_seq_handled` rely on.
        g_link = FakeLink{};
        g_companion_answer_reader = read_fake_link;
        g_requery_all = 0;
        // The post list is shared under this lock. It is emptied here so that posts() counts just
        // what the current test caused.
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
    }
    // A new answer in the link: the next number, ok and online.
    void answer(const std::string& text)
    {
        g_link.text = text;
        g_link.answer.ok = 1;
        g_link.answer.online = 1;
        // The new number is what makes the reader hand out the text; a changed text under a
        // handled number would go unnoticed.
        ++g_link.answer.seq;
    }
    // The clock moves before the refresh, so the refresh already sees the new time. step(0)
    // refreshes again at the same instant, which rules out elapsed time as the reason for a build.
    void step(uint64_t advance_ms = 16)
    {
        platform::manual_clock().advance(advance_ms);
        refresh_live_data();
    }
    // Takes `g_link_lock` itself, so a caller must not hold it: a std::mutex cannot be locked
    // twice by one thread.
    static size_t posts()
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        return g_companion_posts.size();
    }
};

const char* const k_all_views[] = {"dmg",    "taken",  "cc",      "heal",   "boons", "def",
                                   "deaths", "tskill", "cleanse", "debuff", "raid",  "compact"};

} // namespace

// [SECTION] Protocol version

TEST(ProtocolVersion, ReadFromTheFirstPvRecordAfterALineEnd)
{
    struct Case {
        const char* text;
        int32_t version;
    };
    // Without a matching record the version is 1. With one, the digits are read up to the first
    // character that does not fit: "+25x" gives 25, "abc" gives 0, and a number too large for the
    // type ends at INT32_MAX. The tag has to match in case and be followed directly by a tab.
    const Case cases[] = {
        {"", 1},
        {"T\tclassic\n", 1},
        {"PV\t30\nT\tclassic\n", 1}, // on the first line: no LF before it
        {"PV\t30\nX\tx\nPV\t27\n", 27},
        {"T\tclassic\nPV\t28\n", 28},
        {"T\nPV\t24\nPV\t31\n", 24},
        {"T\nPV\t+25x\n", 25},
        {"T\nPV\t-3\n", -3},
        {"T\nPV\tabc\n", 0},
        {"T\nPV\t\n", 0},
        {"T\nPV\t99999999999999999999\n", INT32_MAX},
        {"T\nPVX\t30\n", 1},
        {"T\npv\t30\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_protocol_version(c.text), c.version) << c.text;
}

// [SECTION] Source choice

TEST(LiveSourceChoice, ProtocolVersionsAgainstEveryView)
{
    // The views each version leaves to the own engine, as the companion's releases added them.
    struct Row {
        int32_t version;
        std::set<std::string> own;
    };
    const std::set<std::string> up_to_25 = {"raid", "cleanse", "debuff", "deaths", "tskill"};
    // Each set holds the views that stay with the own engine when no flag is set. Deaths and
    // tskill leave it at 26, cleanse and debuff at 28, raid at 29.
    const Row rows[] = {
        {23, up_to_25},
        {24, up_to_25},
        {25, up_to_25},
        {26, {"raid", "cleanse", "debuff"}},
        {27, {"raid", "cleanse", "debuff"}},
        {28, {"raid"}},
        {29, {}},
        {30, {}},
        {31, {}},
    };
    for (const char* view : k_all_views) {
        LiveSourceInputs in;
        in.ok = in.online = true;
        in.tab = view;
        in.version = 22;
        // `too_old` is an input of its own beside the version, so both are set here and `too_old`
        // is cleared again for the rows.
        in.too_old = true;
        EXPECT_EQ(choose_live_source(in), LiveSource::own) << "22 is too old for " << view;
        for (const Row& row : rows) {
            in.version = row.version;
            in.too_old = false;
            for (bool ce : {false, true}) {
                in.ce = ce;
                // `ce` sends every view to the own engine up to version 30: dmg with `ce` is own
                // at 30 and the companion's at 31.
                const bool own = row.own.count(view) != 0 || (ce && row.version <= 30);
                EXPECT_EQ(choose_live_source(in), own ? LiveSource::own : LiveSource::companion)
                    << "version " << row.version << " view " << view << " ce " << ce;
            }
            in.ce = false;
            // The first pass sets only the overall total, the second only the player window. Both
            // share one threshold: dmg is own at 24 and the companion's at 25.
            for (int which = 0; which < 2; ++which) {
                in.overall_total = which == 0;
                in.owns_player_window = which == 1;
                const bool own = row.own.count(view) != 0 || row.version <= 24;
                EXPECT_EQ(choose_live_source(in), own ? LiveSource::own : LiveSource::companion)
                    << "version " << row.version << " view " << view << (which ? " player window" : " overall total");
            }
            // `in` is reused for the next row, so each flag is put back before another is tried;
            // otherwise a result could come from a leftover flag.
            in.overall_total = in.owns_player_window = false;
            in.ok = false;
            EXPECT_EQ(choose_live_source(in), LiveSource::own) << "failed GET";
            in.ok = true;
            in.online = false;
            EXPECT_EQ(choose_live_source(in), LiveSource::own) << "offline";
            in.online = true;
        }
    }
}

// [SECTION] Taking over answers

TEST_F(LiveData, EmptyLinkStateShowsTheOwnText)
{
    g_companion_answer_reader = read_empty_link_state;
    step();
    EXPECT_EQ(g_live_view.filled, 1);
    EXPECT_EQ(g_live_view.is_local, 1);
    // No answer leaves the version at 0, unlike an answer without a PV record, which counts as
    // version 1 and is too old.
    EXPECT_EQ(g_companion_version, 0);
    EXPECT_EQ(g_companion_too_old, 0);
}

TEST_F(LiveData, CompanionTextIsParsedOncePerAnswer)
{
    answer(companion_text(29));
    step();
    EXPECT_EQ(g_live_view.is_local, 0);
    EXPECT_EQ(g_live_view.protocol_version, 29);
    ASSERT_EQ(g_live_view.player_rows.size(), 1u);
    EXPECT_EQ(g_live_seq_handled, 1);
    EXPECT_EQ(g_companion_version, 29);
    EXPECT_EQ(g_requery_all, 1) << "a new version rebuilds every request path";
    EXPECT_EQ(g_companion_lacks_details, 0);
    EXPECT_EQ(g_companion_lacks_fairy, 0);
    const int copies = g_link.copies;
    // Cleared so that the later checks see only what the following answers set.
    g_requery_all = 0;
    g_live_view.player_rows.clear(); // would come back if the same answer were parsed again
    step();
    EXPECT_EQ(g_link.copies, copies) << "an answer already taken over is not copied again";
    EXPECT_TRUE(g_live_view.player_rows.empty());
    answer(companion_text(29));
    step();
    EXPECT_EQ(g_live_view.player_rows.size(), 1u);
    EXPECT_EQ(g_requery_all, 0) << "same version";
    // A lower version counts as a change just as a higher one does.
    answer(companion_text(25));
    step();
    EXPECT_EQ(g_requery_all, 1) << "25 after 29";
    // 25 lies below 27, the version from which the theme cases further down accept fairy, while
    // details is accepted at 24 already.
    EXPECT_EQ(g_companion_lacks_fairy, 1);
    EXPECT_EQ(g_companion_lacks_details, 0);
}

TEST_F(LiveData, TooOldCompanionWarnsUntilItGoesOffline)
{
    answer(companion_text(22));
    step();
    EXPECT_EQ(g_companion_too_old, 1);
    EXPECT_EQ(g_live_view.is_local, 1);
    EXPECT_EQ(g_live_seq_handled, 1) << "the answer counts as seen";
    step();
    EXPECT_EQ(g_companion_too_old, 1) << "stays while online";
    // The sequence number stays the same, so the refresh has to notice this from the status alone.
    g_link.answer.online = 0;
    step();
    EXPECT_EQ(g_companion_too_old, 0);
    EXPECT_EQ(g_live_view.is_local, 1);
}

TEST_F(LiveData, PvOnlyOnTheFirstLineIsVersionOne)
{
    // 31 would be new enough for every view, so falling back to the own text shows that the record
    // was not read.
    answer("PV\t31\nS\t1\t2\n");
    step();
    EXPECT_EQ(g_companion_version, 1);
    EXPECT_EQ(g_companion_too_old, 1);
    EXPECT_EQ(g_live_view.is_local, 1);
}

TEST_F(LiveData, FailedGetSwitchesToTheOwnTextAndBackInTheSameFrame)
{
    answer(companion_text(29));
    step();
    ASSERT_EQ(g_live_view.is_local, 0);
    g_link.answer.ok = 0; // the window's last GET failed
    step();
    EXPECT_EQ(g_live_view.is_local, 1);
    // The number is still the handled one, so the reader gives the text again only if asked with
    // `copy_always` or with a different handled number.
    g_link.answer.ok = 1;
    step();
    EXPECT_EQ(g_live_view.is_local, 0) << "back to the stored answer without waiting for a new one";
    EXPECT_EQ(g_live_view.player_rows.size(), 1u);
}

TEST_F(LiveData, ViewsAnOlderCompanionDoesNotServe)
{
    // Fight -2 is the overall total, which version 24 leaves to the own engine; -1 is no
    // particular fight. `local` is the expected `is_local`.
    struct Case {
        int32_t pv;
        const char* tab;
        int32_t fight;
        bool owns_player_window;
        uint8_t ce;
        bool local;
    };
    const Case cases[] = {
        {24, "dmg", -2, false, 0, true},    {24, "dmg", -1, true, 0, true},   {24, "dmg", -1, false, 0, false},
        {24, "deaths", -1, false, 0, true}, {28, "raid", -1, false, 0, true}, {28, "dmg", -1, false, 0, false},
        {30, "dmg", -1, false, 1, true},    {31, "dmg", -1, false, 1, false},
    };
    for (const Case& c : cases) {
        std::strcpy(g_settings.tab, c.tab);
        g_fight_selection = c.fight;
        g_player_window_owner = c.owns_player_window ? 0 : -1;
        g_settings.ce = c.ce;
        answer(companion_text(c.pv));
        step();
        EXPECT_EQ(g_live_view.is_local, c.local ? 1 : 0) << c.pv << " " << c.tab << " fight " << c.fight;
        // The answer counts as handled even where the own text is shown in its place.
        EXPECT_EQ(g_live_seq_handled, static_cast<int32_t>(g_link.answer.seq));
    }
    // Put back by hand, as the owner is a global that outlives the loop.
    g_player_window_owner = -1;
}

// [SECTION] Own text cadence

TEST_F(LiveData, OwnTextAtMostEvery100MsOrOnAKeyChange)
{
    g_companion_answer_reader = read_empty_link_state;
    step();
    const uint64_t first = g_last_local_build_ms;
    ASSERT_EQ(g_last_local_build_ms, platform::tick_ms64()) << "the first frame builds at once";
    step(99);
    EXPECT_EQ(g_last_local_build_ms, first) << "99 ms later with the same key: no build";
    step(1);
    EXPECT_EQ(g_last_local_build_ms, first + 100) << "at 100 ms";
    step(50);
    EXPECT_EQ(g_last_local_build_ms, first + 100);
    // The last build is 50 ms old here and step(0) adds nothing, so only the changed key can cause
    // the build at first + 150.
    g_fight_selection = -2; // another fight chosen
    step(0);
    EXPECT_EQ(g_last_local_build_ms, first + 150) << "a new view key builds at once";
    // The key holds the raw selection, not the "g" that the view request uses for the same fight.
    EXPECT_NE(g_view_key.find("|-2|"), std::string::npos);
}

TEST_F(LiveData, ComingFromTheCompanionBuildsAtOnce)
{
    answer(companion_text(29));
    step();
    ASSERT_EQ(g_live_view.is_local, 0);
    g_link.answer.online = 0;
    step(1);
    EXPECT_EQ(g_live_view.is_local, 1) << "a companion model is replaced even within 100 ms of the last build";
    EXPECT_EQ(g_last_local_build_ms, platform::tick_ms64());
}

TEST_F(LiveData, ViewRequestAndKeyFromTheWindow)
{
    ViewRequest r;
    // Compact is requested as the dmg view with metric dps and scope boss, whatever the settings
    // say; pct and all are set to show that they are ignored.
    std::strcpy(g_settings.tab, "compact");
    std::strcpy(g_settings.metric, "pct");
    std::strcpy(g_settings.scope, "all");
    fill_view_request(r);
    EXPECT_EQ(r.tab, "dmg");
    EXPECT_EQ(r.metric, "dps");
    EXPECT_EQ(r.scope, "boss");
    std::strcpy(g_settings.tab, "taken");
    fill_view_request(r);
    EXPECT_EQ(r.tab, "taken");
    EXPECT_EQ(r.metric, "total");
    EXPECT_EQ(r.scope, "all");

    // -2 becomes "g", other negative selections become empty, and a fight number is written out as
    // it is.
    for (auto [sel, text] : {std::pair{-2, "g"}, std::pair{-1, ""}, std::pair{-7, ""}, std::pair{3, "3"}}) {
        g_fight_selection = sel;
        fill_view_request(r);
        EXPECT_EQ(r.fight, text) << sel;
    }
    g_player_window_owner = 0;
    g_player_window_player = "42";
    g_player_window_compare = "43";
    g_settings.ce = 1;
    g_map_id = 1062;
    g_settings.su_on = 1;
    fill_view_request(r);
    EXPECT_EQ(r.player, "42");
    EXPECT_EQ(r.cmp, "43");
    EXPECT_EQ(r.pwin, 1);
    EXPECT_EQ(r.ce, 1);
    EXPECT_EQ(r.nb, 1);
    EXPECT_EQ(r.su, 1);
    EXPECT_EQ(r.map, 1062);
    g_selected_player = "7";
    fill_view_request(r);
    EXPECT_EQ(r.player, "7") << "the window's own selection first";
    std::string key_side;
    compose_view_key(key_side);
    g_side_feed_window = 2; // this window no longer feeds the side overlays
    // `r` still holds su 1 and map 1062 from the last fill, so the zeros show that the fields are
    // written back and not just left alone.
    fill_view_request(r);
    EXPECT_EQ(r.su, 0);
    EXPECT_EQ(r.map, 0);
    std::string key_other;
    compose_view_key(key_other);
    // The key has to change along with the request, since an unchanged key would hold the next
    // build back until 100 ms have passed.
    EXPECT_NE(key_side, key_other);
    g_player_window_owner = -1;
    g_map_id = 0;
}

TEST_F(LiveData, OwnTextCarriesTheDesignSettings)
{
    g_companion_answer_reader = read_empty_link_state;
    g_settings.wt0 = 1000;
    g_settings.wt1 = 2000;
    g_settings.wt2 = 3000;
    g_settings.wfx = 0;
    // These three settings are in seconds and the model is in milliseconds: 2.0 becomes 2000 and
    // 0.5 becomes 500. The thresholds above pass through unchanged.
    g_settings.wup = 2.0f;
    g_settings.wdn = 4.0f;
    g_settings.wfd = 0.5f;
    step();
    EXPECT_DOUBLE_EQ(g_live_view.level_thresholds[0], 1000);
    EXPECT_DOUBLE_EQ(g_live_view.level_thresholds[2], 3000);
    EXPECT_EQ(g_live_view.effects_on, 0);
    EXPECT_DOUBLE_EQ(g_live_view.level_up_ms, 2000);
    EXPECT_DOUBLE_EQ(g_live_view.level_down_ms, 4000);
    EXPECT_DOUBLE_EQ(g_live_view.fade_ms, 500);
}

// [SECTION] Side model and SideWindowData

TEST_F(LiveData, SideModelStandsInForAnOlderCompanionsSummary)
{
    g_settings.su_on = 1;
    // Stamp 77 marks the companion's summary, so the checks can tell whose values ended up in the
    // side data.
    const std::string summary = "SU\t77\t1\t1\t60000\t1\t5000\t83\t5\t0\t0\tBoss\nCU\t900\t300\t5\n";
    answer(companion_text(30, summary));
    step();
    EXPECT_EQ(g_side_view_model_ready, 0) << "version 30 carries its own summary";
    EXPECT_EQ(g_side_window_data.summary_present, 1);
    EXPECT_EQ(g_side_window_data.summary_stamp, 77);
    EXPECT_EQ(g_side_window_data.fight_name, "Boss");
    EXPECT_DOUBLE_EQ(g_side_window_data.group_dps_now, 900);

    answer(companion_text(29, summary));
    step();
    EXPECT_EQ(g_side_view_model_ready, 1);
    EXPECT_NE(g_side_window_data.summary_stamp, 77) << "the own engine's values replace the companion's";
    EXPECT_EQ(g_live_view.summary_fights, g_side_view_model.summary_fights);
    const uint64_t built = g_last_side_build_ms;
    EXPECT_EQ(built, platform::tick_ms64());
    // The side model has a cadence of its own, 250 ms: nothing is built after 249 ms, and the next
    // millisecond builds.
    step(249);
    EXPECT_EQ(g_last_side_build_ms, built);
    step(1);
    EXPECT_EQ(g_last_side_build_ms, built + 250);

    g_side_feed_window = 1; // another window feeds the side overlays
    // A marker value that survives only if the refresh leaves the side data alone. The 300 ms step
    // exceeds the cadence, so time is not what holds the build back.
    g_side_window_data.summary_stamp = 12345;
    step(300);
    EXPECT_EQ(g_last_side_build_ms, built + 250);
    EXPECT_EQ(g_side_window_data.summary_stamp, 12345) << "only the side-feed window writes it";
}

TEST_F(LiveData, ListedCurrentFightIsReported)
{
    // Cleared by hand before each answer, so a 1 can come only from the refresh that follows.
    g_view_fight_running_next = 0;
    answer(companion_text(29, "FL\t0\t1\tBoss\t5000\t1\t1\n"));
    step();
    EXPECT_EQ(g_view_fight_running_next, 1);
    g_view_fight_running_next = 0;
    answer(companion_text(29, "FL\t1\t0\tBoss\t5000\t1\t1\n"));
    step();
    EXPECT_EQ(g_view_fight_running_next, 0);
}

// [SECTION] Theme push

TEST_F(LiveData, PendingThemeGoesToACompanionThatKnowsIt)
{
    // `theme_pend` is cleared in every case, posted or not, so a theme the companion does not know
    // is not offered again and again. The name has to match in case: "Fairy" is not sent even at
    // 29.
    struct Case {
        int32_t pv;
        const char* theme;
        bool posted;
    };
    const Case cases[] = {
        {26, "fairy", false}, {27, "fairy", true}, {24, "details", true}, {26, "classic", true}, {29, "Fairy", false},
    };
    for (const Case& c : cases) {
        {
            // The inner block releases the lock before posts() takes it again further down.
            std::lock_guard<std::mutex> lock(g_link_lock);
            g_companion_posts.clear();
        }
        std::strcpy(g_settings.theme, c.theme);
        g_settings.theme_pend = 1;
        g_settings_dirty = 0;
        answer(companion_text(c.pv));
        step();
        EXPECT_EQ(g_settings.theme_pend, 0) << c.pv << " " << c.theme;
        EXPECT_EQ(g_settings_dirty, 1);
        ASSERT_EQ(posts(), c.posted ? 1u : 0u) << c.pv << " " << c.theme;
        if (c.posted) {
            std::lock_guard<std::mutex> lock(g_link_lock);
            EXPECT_EQ(g_companion_posts[0].path, "/api/design");
            EXPECT_EQ(g_companion_posts[0].body, std::string("{\"theme\":\"") + c.theme + "\"}");
            // The answer itself says classic, so for fairy and details this shows that the pushed
            // theme replaces the answer's name within the same step.
            EXPECT_EQ(g_live_view.design_name, c.theme);
        }
    }
}

TEST_F(LiveData, ThemePushWaitsForWindowOne)
{
    g_settings.theme_pend = 1;
    g_link.answer.ok = 0;
    step();
    EXPECT_EQ(g_settings.theme_pend, 1) << "not while the own text is shown";
    g_window_slots[1].used = 1;
    swap_window_state(1);
    // Set again after the swap, because `g_settings` now belongs to the other window.
    g_settings.theme_pend = 1;
    answer(companion_text(29));
    step();
    EXPECT_EQ(g_settings.theme_pend, 1) << "only window 1 sends it";
    // The second swap with the same slot brings the first window's state back.
    swap_window_state(1);
    EXPECT_EQ(posts(), 0u);
}

// [SECTION] Stage pictures

TEST_F(LiveData, StagePicturePathsOnlyFromTheCompanionsDesignsFolder)
{
    namespace fs = std::filesystem;
    const std::string root = dir.file("QEL Dravenloom/designs");
    // Creates the design's folder and in it a folder with a picture's name, so that an extension
    // check alone would not be enough.
    fs::create_directories(fs::path(root) / "zevuzizuvo" / "dir.png");
    const std::string good = (fs::path(root) / "zevuzizuvo" / "stage1.png").string();
    std::ofstream(good) << "png";
    const std::string jpeg = (fs::path(root) / "zevuzizuvo" / "Stage2.JPEG").string();
    std::ofstream(jpeg) << "jpg";
    const std::string text = (fs::path(root) / "zevuzizuvo" / "notes.txt").string();
    std::ofstream(text) << "txt";
    // This file exists, so its refusal is due to where it lies and not to its being missing.
    const std::string outside = dir.file("stage1.png");
    std::ofstream(outside) << "png";
    // The name begins with the whole root path, so a plain prefix comparison without a separator
    // would accept it.
    fs::create_directories(dir.file("QEL Dravenloom/designs2"));
    const std::string sibling = dir.file("QEL Dravenloom/designs2/stage1.png");
    std::ofstream(sibling) << "png";

    struct Case {
        std::string path;
        bool accepted;
    };
    // The path with three ".." leads from zevuzizuvo back to the existing stage1.png outside the
    // root. The "." and "//" spellings name the accepted picture itself and are still refused, so
    // the spelling counts and not just the target.
    const Case cases[] = {
        {good, true},
        {jpeg, true},
        {root + "/zevuzizuvo/missing.png", false},
        {root + "/zevuzizuvo/dir.png", false},
        {text, false},
        {outside, false},
        {sibling, false},
        {root + "/zevuzizuvo/../../../stage1.png", false},
        {root + "/zevuzizuvo/./stage1.png", false},
        {root + "/zevuzizuvo//stage1.png", false},
        {good + ":stream.png", false},
        {"\\\\server\\share\\QEL Dravenloom\\designs\\stage1.png", false},
        {"\\\\?\\C:\\stage1.png", false},
        {"//./pipe/stage1.png", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accept_stage_picture_path(c.path, root), c.accepted) << c.path;
    EXPECT_FALSE(accept_stage_picture_path(good, "")) << "no designs folder known";
    EXPECT_TRUE(accept_stage_picture_path(good, root + "/")) << "a trailing separator on the root";
}

TEST_F(LiveData, CompanionPicturePathsOutsideTheFolderAreDropped)
{
    // Records 1 and 2 belong to entries 0 and 1 of `picture_paths`. Only the paths are dropped;
    // the rest of the answer is still shown.
    answer(companion_text(29, "TI\t1\t/etc/passwd.png\nTI\t2\t\\\\host\\share\\x.png\n"));
    step();
    EXPECT_EQ(g_live_view.is_local, 0);
    EXPECT_EQ(g_live_view.picture_paths[0], "");
    EXPECT_EQ(g_live_view.picture_paths[1], "");
}
