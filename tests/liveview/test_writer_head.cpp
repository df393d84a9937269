// The frame of a build: no engine, the empty engine's text byte for byte, the S record, the view
// settings a request leaves in the engine, the stale-fight close, the map change, FL and FG, the
// dispatch by view, and the build scope that puts the engine back on every exit.
#include <memory>
#include <stdexcept>
#include <thread>

#include "feed/fight_lifecycle.h"
#include "tests/liveview/test_writer_support.h"

namespace {

// The head of every text for an engine without members or fights, in the classic design. Fields
// are separated by tabs and each record ends with a line feed, so a changed order or separator
// fails the comparison. The S record says not receiving, no known members and two empty fields.
const char k_head_classic[] = "V\t1\taddon\n"
                              "X\tlocal\n"
                              "LG\tde\n"
                              "T\tclassic\t15000\t25000\t32000\t1\t50\t50\t50\t0\t0\t0\t1000\t3000\t300\n"
                              "S\t0\t0\t\t\n";

// A closed fight placed straight into the history.
FightPtr closed_fight(int32_t kind, uint8_t boss, int64_t merged, int64_t duration, const char* name)
{
    // Filling the record by hand skips the feed, so kind, boss mark and durations can be set to
    // values that a test needs without playing a fight.
    auto f = std::make_unique<FightRecord>();
    f->kind = kind;
    f->boss = boss;
    f->closed = 1;
    f->name = name;
    f->merged_count = merged;
    f->start = 100000;
    f->end = 100000 + duration;
    f->duration_sum = duration;
    // The combat-entry sum is 2000 ms longer than the plain one, so a test can tell from the
    // written duration which of the two was used.
    f->combat_duration_sum = duration + 2000;
    return f;
}

// Tells whether another thread could take the engine lock now. The attempt must come from a second
// thread: on a lock the calling thread already holds, try_lock is either undefined or succeeds,
// depending on the mutex type.
bool lock_is_free(LiveEngine& e)
{
    bool free = false;
    std::thread probe([&] {
        if (e.engine_lock.try_lock()) {
            free = true;
            // The probe gives the lock back itself, since a mutex must be released by the thread
            // that took it.
            e.engine_lock.unlock();
        }
    });
    // Joining first makes the probe's write to free visible here and keeps the captured locals
    // alive until it is done.
    probe.join();
    return free;
}

TEST(WriterFrame, WithoutAnEngineTheTextIsEmpty)
{
    // An earlier test may have left an engine behind, so it is removed first.
    destroy_live_engine();
    EXPECT_EQ(build_live_view_text(ViewRequest(), 1000), "");
    std::string out = "old contents";
    // The overload that fills a caller's string must empty it even when there is nothing to write,
    // or a reused buffer would show the previous text.
    build_live_view_text(out, ViewRequest(), 1000);
    EXPECT_EQ(out, "");
}

TEST(WriterFrame, RequestDefaults)
{
    const ViewRequest r;
    EXPECT_EQ(r.tab, "dmg");
    EXPECT_EQ(r.metric, "dps");
    EXPECT_EQ(r.scope, "boss");
    EXPECT_EQ(r.bmode, "recv");
    EXPECT_EQ(r.wmode, "nm");
    EXPECT_EQ(r.design, "classic");
    // For gap and trash, 0 is a real setting, so -1 stands for "leave the engine's value as it
    // is".
    EXPECT_EQ(r.seg_gap, -1);
    EXPECT_EQ(r.trash, -1);
    EXPECT_TRUE(r.fight.empty() && r.player.empty() && r.phase.empty() && r.cmp.empty() && r.death.empty() &&
                r.tsk.empty());
    EXPECT_EQ(r.pwin + r.cu + r.su + r.mapnew + r.ce + r.nb, 0);
    EXPECT_EQ(r.map, 0);
}

// Unlike a fixture that feeds a squad in SetUp, this one starts without members, so the empty text
// can be compared whole. Tests that need players feed them.
class WriterHead : public WriterTest {};

TEST_F(WriterHead, EmptyEngineGivesExactlyTheFiveHeadRecords)
{
    // The overload taking a view name is used with an otherwise default request, so the design is
    // classic here.
    EXPECT_EQ(build("dmg"), k_head_classic);
    // The raid check is written whatever the engine holds.
    EXPECT_EQ(build("raid"), std::string(k_head_classic) + "RH\t0\t0\t0\n");
    ViewRequest r;
    r.design = "fairy";
    EXPECT_EQ(records_with(build(r), "T").at(0).at(1), "fairy");
}

TEST_F(WriterHead, ReceivingFollowsTheLastRecordTick)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    feed(squad_remove(k_p2)); // left, but still known
    const uint64_t last = tick;
    struct Case {
        uint64_t now;
        const char* receiving;
    };
    // Receiving holds for less than 5000 ms after the last record: 4999 is inside and 5000 is not.
    // A time just before the last record also counts as receiving, so the age must not wrap round
    // to a huge unsigned number. The count of 2 includes Bob, who has left.
    for (const Case c : {Case{last - 1, "1"}, Case{last, "1"}, Case{last + 4999, "1"}, Case{last + 5000, "0"}}) {
        const auto s = records_with(build_live_view_text(view(), c.now), "S");
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0], (Fields{"S", c.receiving, "2", "", ""})) << c.now;
    }
}

TEST_F(WriterHead, GapAndTrashStayAsTheLastRequestSetThem)
{
    ViewRequest r;
    r.seg_gap = 5;
    r.trash = 0;
    build(r);
    // The request gives the gap in minutes and the engine keeps milliseconds: 5 * 60000 = 300000.
    EXPECT_EQ(engine().segment_gap_ms, 300000);
    EXPECT_EQ(engine().merge_trash, 0);
    // A request with -1 changes neither setting, so the values of the first build are still there.
    r.seg_gap = -1;
    r.trash = -1;
    build(r);
    EXPECT_EQ(engine().segment_gap_ms, 300000);
    EXPECT_EQ(engine().merge_trash, 0);
    r.seg_gap = 0;
    r.trash = 1;
    build(r);
    EXPECT_EQ(engine().segment_gap_ms, 0);
    EXPECT_EQ(engine().merge_trash, 1);
}

TEST_F(WriterHead, StaleFightIsClosedBeforeTheTextIsWritten)
{
    struct Case {
        bool log;
        uint64_t after;
        bool still_running;
    };
    // Without a log a fight goes stale after more than 8000 ms, with a running log after more than
    // 90000 ms. Each limit is tried at its last open value and one millisecond later, and 8001 ms
    // with a log shows that the longer limit replaces the shorter.
    for (const Case c : {Case{false, 8000, true}, Case{false, 8001, false}, Case{true, 8001, true},
                         Case{true, 90000, true}, Case{true, 90001, false}}) {
        reset_live_engine();
        // An earlier turn can end with the log still marked as running, so the mark is cleared for
        // each case.
        engine().log_running = 0;
        member(k_p1, "Ann");
        if (c.log)
            log_start(99500);
        fight(100000, 104000);
        const std::string text = build_live_view_text(view(), tick + c.after);
        const auto fl = records_with(text, "FL");
        // The fight is listed once in either case; only its running flag differs, which shows that
        // closing happens before the list is written.
        ASSERT_EQ(fl.size(), 1u) << c.after;
        EXPECT_EQ(fl[0][2], c.still_running ? "1" : "0") << c.log << " " << c.after;
        EXPECT_EQ(records_with(text, "F").at(0).at(2), c.still_running ? "1" : "0");
        EXPECT_EQ(bool(running()), c.still_running);
        // Closing a stale fight also ends the log it belonged to, so the flag stays 1 only while
        // the fight runs.
        EXPECT_EQ(engine().log_running, c.log && c.still_running ? 1 : 0);
    }
}

TEST_F(WriterHead, FirstMapnewRequestAfterAMapChangeClosesTheFightAndDropsTheTotal)
{
    // Keeps Alpha and Beta as separate fights, so the list at the end must hold two entries.
    engine().merge_trash = 0;
    member(k_p1, "Ann");
    feed(npc_name_record(k_boss, k_boss_species, "Alpha"));
    fight(100000, 105000);
    // Closing Alpha creates the overall total. Beta is left running, so the map change has both a
    // fight to close and a total to drop.
    idle_out();
    feed(npc_name_record(k_add, k_add_species, "Beta"));
    fight(120000, 126000, k_p1, k_add, k_add_species);
    ASSERT_TRUE(running());
    ASSERT_TRUE(engine().overall_total);

    ViewRequest r;
    r.fight = "g";
    r.map = 1062;
    r.mapnew = 1;
    build(r); // the first map seen: nothing to compare with
    EXPECT_TRUE(running());
    EXPECT_EQ(engine().map_id, 1062);

    r.map = 1062;
    EXPECT_TRUE(records_with(build(r), "FG").size() == 1u) << "the same map keeps everything";

    r.map = 1155;
    r.mapnew = 0;
    build(r);
    // The id is stored even without mapnew. The next step needs this: it returns to 1062, which
    // counts as a change only because 1155 was stored in between.
    EXPECT_TRUE(running()) << "without mapnew a new map only updates the map id";
    EXPECT_EQ(engine().map_id, 1155);

    r.map = 1062;
    r.mapnew = 1;
    const std::string text = build(r);
    // The fight is closed before the total and its cached view are dropped, so Beta goes to the
    // history and no total is left over from the old map.
    EXPECT_FALSE(running());
    EXPECT_FALSE(engine().overall_total);
    EXPECT_FALSE(engine().total_view);
    EXPECT_TRUE(records_with(text, "FG").empty());
    const auto fl = records_with(text, "FL");
    // The history itself survives the map change: Beta is entry 0 and Alpha entry 1.
    ASSERT_EQ(fl.size(), 2u);
    EXPECT_EQ(fl[0], (Fields{"FL", "0", "0", "Beta", "6000", "0", "1"}));
    // "g" without an overall total falls back to entry 0.
    EXPECT_EQ(records_with(text, "F").at(0).at(1), "Beta");
}

TEST_F(WriterHead, FightListAndOverallTotal)
{
    // The front of the history is entry 0. Here the trash entry stands for three merged fights and
    // the boss entry for one.
    engine().fight_history.push_back(closed_fight(k_fight_trash, 0, 3, 40000, "Trash"));
    engine().fight_history.push_back(closed_fight(k_fight_plain, 1, 1, 700, "Boss"));
    engine().overall_total = closed_fight(k_fight_total, 0, 4, 40700, "Gesamt");

    std::string text = build();
    auto fl = records_with(text, "FL");
    ASSERT_EQ(fl.size(), 2u);
    // The field before the merged count is 2 for trash and 1 for a boss fight; a fight that is
    // neither gets 0, as Beta does in the map change test.
    EXPECT_EQ(fl[0], (Fields{"FL", "0", "0", "Trash", "40000", "2", "3"}));
    EXPECT_EQ(fl[1], (Fields{"FL", "1", "0", "Boss", "1000", "1", "1"})) << "durations are floored";
    // The total's duration is written as stored, 40000 + 700 = 40700, not as the sum of the
    // floored values in the list.
    EXPECT_EQ(records_with(text, "FG").at(0), (Fields{"FG", "40700", "4", "0"}));

    // With ce the aggregates' combat-entry sums count.
    ViewRequest ce;
    ce.ce = 1;
    text = build(ce);
    // 40000 + 2000 for the trash entry and 40700 + 2000 for the total, from the combat-entry sums.
    EXPECT_EQ(records_with(text, "FL").at(0).at(4), "42000");
    EXPECT_EQ(records_with(text, "FG").at(0).at(1), "42700");
    EXPECT_EQ(engine().durations_from_combat_start, 0) << "the flag lives only during the build";

    // A running boss fight with a target adds itself to FG.
    member(k_p1, "Ann");
    // The log start is what makes the coming fight a boss fight and so lets it count in FG.
    log_start(199000);
    fight(200000, 202500);
    text = build();
    fl = records_with(text, "FL");
    // The running fight comes first and moves the two closed ones down.
    ASSERT_EQ(fl.size(), 3u);
    EXPECT_EQ(fl[0][2], "1");
    EXPECT_EQ(fl[0][5], "1");
    // 40700 + 2500 ms of the running fight gives 43200, and 4 + 1 fights give 5. The last field
    // turns to 1 because a running fight is included.
    EXPECT_EQ(records_with(text, "FG").at(0), (Fields{"FG", "43200", "5", "1"}));
}

TEST_F(WriterHead, DispatchByView)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    fight(100000, 105000);
    // Gives Bob damage taken, without which the taken view would have no row or detail for him.
    feed(Combat().at(103000).from(k_boss).to_player(k_p2).val(700).sk(555));
    feed(Combat().at(103500).from(k_p1).to_npc(k_boss).val(30).res(10));

    // Returns the codes behind the F record, so that each check covers only what the chosen view
    // wrote. Without an F record the list is empty, and the test for end() keeps f + 1 in range.
    const auto tail = [&](const ViewRequest& r) {
        std::vector<std::string> codes = codes_of(build(r));
        const auto f = std::find(codes.begin(), codes.end(), "F");
        return std::vector<std::string>(f == codes.end() ? codes.end() : f + 1, codes.end());
    };
    using Codes = std::vector<std::string>;
    EXPECT_EQ(tail(view("dmg")), (Codes{"R", "R"})) << "the zero row of Bob follows";
    EXPECT_EQ(tail(view("raid")), (Codes{"R"}));
    // An unknown view name falls through to the same kind of list instead of failing.
    EXPECT_EQ(tail(view("anything")), (Codes{"R"}));
    EXPECT_EQ(tail(view("cc")), (Codes{"R"}));
    EXPECT_EQ(tail(view("def")), (Codes{"DR", "DR"}));
    Codes boons{"BD"};
    // The twelve BL records stand between the single BD and the BG that opens the rows.
    boons.insert(boons.end(), 12, "BL");
    boons.insert(boons.end(), {"BG", "BR"});
    EXPECT_EQ(tail(view("boons")), boons) << "Ann is listed by her damage row";
    EXPECT_EQ(tail(view("cleanse")), Codes{});
    EXPECT_EQ(tail(view("debuff")), Codes{});
    ViewRequest taken = view("taken");
    taken.player = std::to_string(k_p2);
    // The taken view adds the detail of the selected player by itself, with no need for pwin.
    EXPECT_EQ(tail(taken), (Codes{"R", "TD", "TS"}));
    taken.player += "x"; // not a whole number: no detail
    EXPECT_EQ(tail(taken), (Codes{"R"}));
    ViewRequest pwin = view("def");
    pwin.player = std::to_string(k_p2);
    pwin.pwin = 1;
    // In another view the same detail follows the view's own rows, but only with pwin set; the
    // player alone does not bring it.
    EXPECT_EQ(tail(pwin), (Codes{"DR", "DR", "TD", "TS"}));
    pwin.pwin = 0;
    EXPECT_EQ(tail(pwin), (Codes{"DR", "DR"}));
}

TEST_F(WriterHead, NbCountsDamageWithoutBarrierOnlyDuringTheBuild)
{
    member(k_p1, "Ann");
    strike(100000, k_p1, 1000);
    advance(4000);
    // The barrier part is contained in the value: this hit counts 1000 with barrier and 1000 - 400
    // = 600 without, so the totals are 2000 and 1600.
    feed(Combat().at(104000).from(k_p1).to_npc(k_boss).val(1000).barrier(400).sk(100));
    ViewRequest r;
    r.metric = "total";
    EXPECT_EQ(records_with(build(r), "R").at(0).at(7), "2000");
    r.nb = 1;
    EXPECT_EQ(records_with(build(r), "R").at(0).at(7), "1600");
    // For nb the build swaps the two damage sets and must swap them back. If it did not, the next
    // hits would be added to the wrong set, so both sets are checked in their usual places.
    EXPECT_EQ(engine().damage_sets_swapped, 0);
    EXPECT_EQ(running()->players.at(0).total, 2000);
    EXPECT_EQ(running()->players_no_barrier.at(0).total, 1600);
    EXPECT_TRUE(lock_is_free(engine()));
}

TEST_F(WriterHead, BuildScopePutsTheEngineBackWhenTheBuildThrows)
{
    member(k_p1, "Ann");
    feed(Combat().at(100000).from(k_p1).to_npc(k_boss).val(1000).barrier(250).sk(100));
    ViewRequest r;
    r.nb = 1;
    r.ce = 1;
    try {
        // The scope takes the lock, swaps the sets and sets the duration flag in its constructor.
        // Its destructor undoes all three.
        LiveViewBuildScope scope(engine(), r);
        EXPECT_EQ(engine().damage_sets_swapped, 1);
        EXPECT_EQ(engine().durations_from_combat_start, 1);
        // The usual set now shows the value without barrier: 1000 - 250.
        EXPECT_EQ(running()->players.at(0).total, 750);
        EXPECT_FALSE(lock_is_free(engine()));
        // Unwinding destroys the scope before the handler is entered, so everything after the
        // catch sees the engine as it was put back.
        throw std::runtime_error("mid-build");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(engine().damage_sets_swapped, 0);
    EXPECT_EQ(engine().durations_from_combat_start, 0);
    EXPECT_EQ(running()->players.at(0).total, 1000);
    EXPECT_TRUE(lock_is_free(engine()));
}

TEST(WriterRequest, QueryOfTheCompanionPath)
{
    ViewRequest r;
    // The part up to the question mark is skipped. Two keys are named unlike their fields: mode
    // fills wmode and gap fills seg_gap. An unknown key and a key without a value are passed over
    // and do not stop the parsing.
    apply_view_request_query("/api/live/ingame?tab=cc&metric=total&scope=all&bmode=gen&mode=cm&fight=g&player=12"
                             "&phase=1&gap=30&trash=0&pwin=1&cmp=13&death=4&tsk=736:1&ce=1&nb=1&cu=1&su=1&map=1062"
                             "&mapnew=1&design=fairy&unknown=7&novalue",
                             r);
    EXPECT_EQ(r.tab, "cc");
    EXPECT_EQ(r.metric, "total");
    EXPECT_EQ(r.scope, "all");
    EXPECT_EQ(r.bmode, "gen");
    EXPECT_EQ(r.wmode, "cm");
    EXPECT_EQ(r.fight, "g");
    EXPECT_EQ(r.player, "12");
    EXPECT_EQ(r.phase, "1");
    EXPECT_EQ(r.seg_gap, 30);
    EXPECT_EQ(r.trash, 0);
    EXPECT_EQ(r.pwin, 1);
    EXPECT_EQ(r.cmp, "13");
    EXPECT_EQ(r.death, "4");
    EXPECT_EQ(r.tsk, "736:1");
    EXPECT_EQ(r.ce + r.nb + r.cu + r.su + r.mapnew, 5);
    EXPECT_EQ(r.map, 1062);
    EXPECT_EQ(r.design, "fairy");

    ViewRequest empty;
    // A bare query without a path works too. An empty value is still a value: it replaces the
    // default "dmg" with an empty tab.
    apply_view_request_query("tab=&fight=&gap=-1", empty);
    EXPECT_EQ(empty.tab, "");
    EXPECT_EQ(empty.seg_gap, -1);
}

TEST(WriterRequest, SelectorTexts)
{
    uint64_t u = 0;
    EXPECT_TRUE(parse_whole_unsigned("18446744073709551615", &u));
    EXPECT_EQ(u, UINT64_MAX);
    // The unsigned form takes digits only, and one past the maximum is refused rather than
    // clamped.
    for (const char* bad : {"", "+1", "-1", "1x", " 1", "18446744073709551616"})
        EXPECT_FALSE(parse_whole_unsigned(bad, &u)) << bad;
    int64_t s = 0;
    EXPECT_TRUE(parse_whole_signed("-3", &s));
    EXPECT_EQ(s, -3);
    // The signed form clamps a number that is too large and still reports success, unlike the
    // unsigned one.
    EXPECT_TRUE(parse_whole_signed("99999999999999999999", &s));
    EXPECT_EQ(s, INT64_MAX);
    for (const char* bad : {"", "-", "1x", "x1", " 1"})
        EXPECT_FALSE(parse_whole_signed(bad, &s)) << bad;
    // The lenient form skips leading blanks, stops at the first character that is no digit, gives
    // 0 when there are no digits and clamps on overflow. It cannot report a failure, so "abc" and
    // "0" look the same to a caller.
    EXPECT_EQ(parse_leading_integer(" 7abc"), 7);
    EXPECT_EQ(parse_leading_integer("-3"), -3);
    EXPECT_EQ(parse_leading_integer("abc"), 0);
    EXPECT_EQ(parse_leading_integer("-99999999999999999999"), INT64_MIN);
}

} // namespace
