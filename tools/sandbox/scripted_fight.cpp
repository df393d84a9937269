/*
 * Builds a synthetic squad fight as a list of timed arcdps-style events and feeds it to the test
 * loader as script time advances. make_scripted_fight appends the events topic by topic, out of
 * time order, with one seeded generator supplying the variation, and sorts them once at the end.
 * play_scripted_fight then walks that list with the cursor f.next and raises what has come due.
 * Events refer to agents by index into f.agents, and the names and ids sent are looked up there at
 * playback, so that list has to stay unchanged between the two calls.
 */
#include "tools/sandbox/scripted_fight.h"

#include <algorithm>
#include <cstring>

#include "tools/loader/test_loader.h"

namespace {

// Xorshift generator with 32 bits of state. The state must not be zero, because shifts and xors of
// zero give zero again and each draw would then be the same.
struct Rng {
    uint32_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Both ends are included, and hi must not be below lo: range(0, 2) takes the remainder by 3
    // and yields 0, 1 or 2.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
    // The remainder runs from 0 to 99, so chance(38) is true for 0 to 37. It consumes one draw
    // whatever the outcome.
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
};

// arcdps state-change kinds used by the script.
enum : uint8_t {
    k_sc_enter_combat = 1,
    k_sc_exit_combat = 2,
    k_sc_change_dead = 4,
    k_sc_change_down = 5,
    k_sc_health_update = 8,
    k_sc_log_start = 9,
    k_sc_log_end = 10,
};

// min and max bound the damage of one strike, both included, before the critical bonus is applied.
struct Skill {
    uint32_t id;
    const char* name;
    int min, max;
};

// The row is the player's index in f.agents, so the two lists have to keep the same order. Strikes
// pick one of the three columns at random.
const Skill k_player_skills[10][3] = {
    {{9137, "Valiant Bulwark", 900, 2400}, {46148, "Mantra of Flame", 1500, 3800}, {9104, "Zealot's Flame", 400, 1200}},
    {{14402, "Arcing Slice", 2000, 5200}, {30851, "Decapitate", 3000, 7000}, {14375, "Eviscerate", 2500, 6000}},
    {{5539, "Lava Font", 700, 2100}, {5501, "Meteor Shower", 1200, 2800}, {5491, "Fireball", 600, 1600}},
    {{10310, "Mind Slash", 800, 2000}, {29697, "Split Second", 900, 2500}, {10186, "Blurred Frenzy", 300, 900}},
    {{44296, "Harbinger of Death", 500, 1400}, {10554, "Shroud Pulse", 600, 1500}, {43148, "Sand Swell", 700, 1700}},
    {{12510, "Rapid Fire", 600, 1600}, {31318, "Lunar Impact", 900, 2200}, {12466, "Maul", 700, 1900}},
    {{27356, "Surge of the Mists", 1200, 3100}, {28472, "Spirit Boon", 500, 1300}, {27505, "Frigid Blitz", 800, 2000}},
    {{5868, "Photon Blitz", 1500, 3600}, {6003, "Corona Burst", 900, 2400}, {5827, "Prime Light Beam", 2200, 5000}},
    {{13004, "Death's Judgment", 2500, 6400}, {13125, "Kneel", 600, 1500}, {13114, "Three Round Burst", 900, 2300}},
    {{14510, "Full Counter", 1800, 4200}, {44165, "Break Enchantments", 600, 1500}, {14359, "Bull's Charge", 700, 1600}},
};

// Boons and conditions of the script (ids of the game's buffs).
enum : uint32_t {
    k_might = 740, k_fury = 725, k_quickness = 1187, k_alacrity = 30328, k_protection = 717,
    k_regeneration = 718, k_vigor = 726, k_aegis = 743, k_stability = 1122, k_swiftness = 719,
    k_vulnerability = 738, k_burning = 737, k_bleeding = 736, k_torment = 19426, k_poison = 723,
    k_confusion = 861, k_weakness = 742, k_crippled = 721,
};

// Fills in the fields that the script's combat events share. A null dst leaves the destination ids
// at 0. iff becomes 1 only when the destination is a non-player, which suits the squad's attacks;
// events where the boss or a guardian strikes a player set it to 1 themselves afterwards.
ArcCombatEvent base_event(uint64_t t, const ScriptAgent& src, const ScriptAgent* dst)
{
    ArcCombatEvent ev{};
    ev.time = t;
    ev.src_agent = src.id;
    ev.src_instid = src.instance_id;
    ev.dst_agent = dst ? dst->id : 0;
    ev.dst_instid = dst ? dst->instance_id : 0;
    ev.iff = dst && dst->elite == k_arc_non_player ? 1 : 0;
    return ev;
}

} // namespace

// The seed decides the random draws, which come from one sequence shared by the sections below.
// Adding, dropping or moving a draw therefore changes everything random that is generated after
// it, even in unrelated sections.
ScriptedFight make_scripted_fight(uint32_t seed)
{
    ScriptedFight f;
    // Seed 0 is replaced by 1, since the generator could never leave a zero state.
    Rng rng{seed ? seed : 1};
    // Offset between script time and the time stamped into the events: script time 2000 becomes
    // event time 5002000.
    f.arc_time_base = 5'000'000;
    // index 0..9 players in subgroups 1 and 2, 10 the boss, 11..14 trash adds, 15..17 the split's adds
    f.agents = {
        {"Aurelia Dawnguard", "aurelia.4821", 2001, 101, 1, 62, 1, 1},  // Guardian / Firebrand (the local player)
        {"Brakk Ironhide", "brakk.1193", 2002, 102, 2, 18, 0, 1},       // Warrior / Berserker
        {"Cerys Emberwind", "cerys.7740", 2003, 103, 6, 56, 0, 1},      // Elementalist / Weaver
        {"Dorin Glasshand", "dorin.3305", 2004, 104, 7, 40, 0, 2},      // Mesmer / Chronomancer
        {"Esk Marrowveil", "esk.9012", 2005, 105, 8, 60, 0, 2},         // Necromancer / Scourge
        {"Fenna Thornwood", "fenna.2267", 2006, 106, 4, 5, 0, 2},       // Ranger / Druid
        {"Garrick Mistborn", "garrick.5518", 2007, 107, 9, 63, 0, 1},   // Revenant / Renegade
        {"Halda Sparkwright", "halda.8043", 2008, 108, 3, 57, 0, 2},    // Engineer / Holosmith
        {"Ivo Quickshade", "ivo.6190", 2009, 109, 5, 58, 0, 1},         // Thief / Deadeye
        {"Jarl Stonebreaker", "jarl.3472", 2010, 110, 2, 61, 0, 2},     // Warrior / Spellbreaker
        {"Vale Guardian", "", 9001, 201, 15438, k_arc_non_player, 0, 0},
        {"Seeker", "", 9002, 202, 15426, k_arc_non_player, 0, 0},
        {"Seeker", "", 9003, 203, 15426, k_arc_non_player, 0, 0},
        {"Seeker", "", 9004, 204, 15426, k_arc_non_player, 0, 0},
        {"Blue Pylon", "", 9005, 205, 15420, k_arc_non_player, 0, 0},
        {"Blue Guardian", "", 9006, 206, 15431, k_arc_non_player, 0, 0},
        {"Red Guardian", "", 9007, 207, 15433, k_arc_non_player, 0, 0},
        {"Green Guardian", "", 9008, 208, 15429, k_arc_non_player, 0, 0},
    };
    // These are indexes into the agent list above and must move with it. Each last_ value is
    // included in its range, so the loops over adds use <=.
    constexpr int players = 10, boss = 10, first_add = 11, last_add = 14, first_split_add = 15, last_split_add = 17;
    auto& ev = f.events;
    // Appends without regard to time, which the sort at the end makes up for. src and dst are
    // agent indexes, with -1 for none; playback turns -1 into a null agent pointer.
    auto add = [&](uint64_t at, ScriptFeed feed, const ArcCombatEvent& e, int src, int dst, const char* name) {
        ScriptEvent s{};
        s.at_ms = at;
        s.feed = feed;
        s.has_event = true;
        s.ev = e;
        s.src = src;
        s.dst = dst;
        s.skill_name = name;
        ev.push_back(s);
    };
    auto t_of = [&](uint64_t at) { return f.arc_time_base + at; };
    auto agent = [&](int i) -> const ScriptAgent& { return f.agents[static_cast<size_t>(i)]; };
    // A buff application (duration `ms`) or removal (`remove_ms` removed, all stacks): in arcdps's
    // removal events the source is the agent that lost the buff and the destination the remover.
    auto apply = [&](uint64_t at, int src, int dst, uint32_t id, int ms, const char* name) {
        // An application carries its duration in value and leaves buff_dmg at 0, which is how it
        // differs from a condition's damage tick.
        ArcCombatEvent e = base_event(t_of(at), agent(src), &agent(dst));
        e.buff = 1;
        e.skillid = id;
        e.value = ms;
        add(at, ScriptFeed::squad, e, src, dst, name);
    };
    auto remove = [&](uint64_t at, int lost_by, int remover, uint32_t id, int remove_ms, const char* name) {
        ArcCombatEvent e = base_event(t_of(at), agent(lost_by), &agent(remover));
        e.buff = 1;
        e.skillid = id;
        e.value = remove_ms;
        e.is_buffremove = 1;
        // base_event judged the remover here, as it stands in the destination slot, so the flag is
        // set again from the agent that lost the buff. When the boss takes Quickness from a
        // player, base_event yields 1 and this line makes it 0.
        e.iff = agent(lost_by).elite == k_arc_non_player ? 1 : 0; // a foe's boon: a strip
        add(at, ScriptFeed::squad, e, lost_by, remover, name);
    };
    auto statechange = [&](uint64_t at, int who, uint8_t kind) {
        // There is no destination agent, so dst_agent stays 0. State changes that carry a number
        // in that field are built by hand instead.
        ArcCombatEvent e = base_event(t_of(at), agent(who), nullptr);
        e.is_statechange = kind;
        add(at, ScriptFeed::squad, e, who, -1, nullptr);
    };

    // The squad joins: join events and the squad feed's agent notifications.
    for (int i = 0; i < players; ++i) {
        const ScriptAgent& a = agent(i);
        ScriptEvent j{};
        j.at_ms = 0;
        j.feed = ScriptFeed::join;
        // strncpy writes no terminator when the text has 63 bytes or more, so the zero after it
        // comes from the zero-initialized j.
        std::strncpy(j.join.account, a.account.c_str(), 63);
        std::strncpy(j.join.character, a.name.c_str(), 63);
        j.join.id = a.id;
        j.join.instance_id = a.instance_id;
        j.join.added = 1;
        j.join.self = a.self;
        j.join.prof = a.prof;
        j.join.elite = a.elite;
        j.join.team = 0;
        j.join.subgroup = a.subgroup;
        j.src = j.dst = -1;
        ev.push_back(j);
        // The notifications follow at 100 to 190 ms, after the joins at 0. With has_event false,
        // playback sends a null event, and src and dst both name the same player, once by
        // character and once by account.
        ScriptEvent n{};
        n.at_ms = 100 + static_cast<uint64_t>(i) * 10;
        n.feed = ScriptFeed::squad;
        n.has_event = false;
        n.src = i;
        n.dst = i;
        ev.push_back(n);
    }
    // Food and utility before the pull: one player without food, one without a utility, one whose
    // food runs out soon.
    for (int i = 0; i < players; ++i) {
        // Player 4 gets no food, player 8 no utility, and player 7's food lasts only 240 s. Other
        // durations fall with the index so that they differ: player 9 has 1260 s of food and 2250
        // s of utility left.
        const uint64_t at = 600 + static_cast<uint64_t>(i) * 20;
        if (i != 4) {
            const bool banquet = i % 3 == 1;
            apply(at, i, i, banquet ? 937u : 9733u, i == 7 ? 240000 : 1800000 - 60000 * i,
                  banquet ? "Nourishment (Guild Banquet Table)" : "Bowl of Simple Stirfry");
        }
        if (i != 8) {
            const bool polygon = i % 4 == 2;
            apply(at + 5, i, i, polygon ? 79575u : 9963u, 3600000 - 150000 * i,
                  polygon ? "Super Sharpening Polygon" : "Superior Sharpening Stone");
        }
    }

    // These times are script milliseconds, as in at_ms; t_of adds the arcdps base when an event is
    // stamped.
    const uint64_t boss_start = 2000, boss_end = 62000;
    // The split: the boss turns invulnerable and three guardians must die first; the squad's damage
    // to the boss pauses, so the fight has two phases.
    const uint64_t split_start = 24000, split_end = 31000;
    // The end is excluded: 24000 lies in the split, 31000 is already the second phase.
    auto in_split = [&](uint64_t t) { return t >= split_start && t < split_end; };
    // For the log start, src_agent holds the boss's species number, 15438, which the agent list
    // keeps in prof, and not its agent id. The log end further down does the same.
    add(boss_start - 500, ScriptFeed::squad, [&] {
        ArcCombatEvent e = base_event(t_of(boss_start - 500), agent(boss), nullptr);
        e.is_statechange = k_sc_log_start;
        e.src_agent = agent(boss).prof;
        return e;
    }(), boss, -1, nullptr);
    for (int i = 0; i < players; ++i) {
        // Entering combat carries the player's subgroup in dst_agent, so this event cannot go
        // through statechange.
        ArcCombatEvent e = base_event(t_of(boss_start), agent(i), nullptr);
        e.is_statechange = k_sc_enter_combat;
        e.dst_agent = agent(i).subgroup;
        add(boss_start, ScriptFeed::squad, e, i, -1, nullptr);
    }

    const int down_player = 3;
    const uint64_t down_at = 41000, dead_at = 47000;
    // True from the moment of going down, not only from death, so the player gives and receives
    // nothing from the random sections after 41000. The loops that test a fixed player can break
    // on it, because it never turns false again.
    auto gone = [&](int i, uint64_t t) { return i == down_player && t >= down_at; };
    // Player strikes on the boss, on the split's adds while it lasts.
    for (int i = 0; i < players; ++i) {
        // The start is staggered by 70 ms per player, so player 0 opens at 2150 and player 9 at
        // 2780.
        for (uint64_t t = boss_start + 150 + static_cast<uint64_t>(i) * 70; t < boss_end; t += static_cast<uint64_t>(rng.range(380, 820))) {
            if (gone(i, t))
                break;
            const Skill& sk = k_player_skills[i][rng.range(0, 2)];
            // The split is cut into thirds, one guardian each. At 26333 the division gives 2333 *
            // 3 / 7000 = 0, agent 15; at 26334 it gives 1, agent 16; from 28667 on it is agent 17.
            const int target = in_split(t) ? first_split_add + static_cast<int>((t - split_start) * 3 / (split_end - split_start)) : boss;
            ArcCombatEvent e = base_event(t_of(t), agent(i), &agent(target));
            e.skillid = sk.id;
            const bool crit = rng.chance(38);
            // The second draw happens only when the first one fails, so result 2 comes to 6 % of
            // the remaining 62 %, or just under 4 % of strikes.
            e.result = crit ? 1 : (rng.chance(6) ? 2 : 0);
            // Multiplying before halving keeps this in integers: a roll of 1500 stays 1500
            // normally and becomes 2250 on a critical hit.
            e.value = rng.range(sk.min, sk.max) * (crit ? 3 : 2) / 2;
            e.is_flanking = rng.chance(45);
            e.is_ninety = rng.chance(70);
            e.is_moving = rng.chance(30);
            add(t, ScriptFeed::squad, e, i, target, sk.name);
        }
    }
    // Conditions on the boss: each condition player applies its conditions about once a second, and
    // the damaging ones tick once a second. Nothing lands while the boss is invulnerable.
    const struct { int giver; uint32_t id; const char* name; int stacks, ms; bool ticks; } conditions[] = {
        {0, k_burning, "Burning", 1, 4000, true},   {2, k_burning, "Burning", 2, 3000, true},
        {2, k_bleeding, "Bleeding", 2, 6000, false}, {4, k_bleeding, "Bleeding", 3, 8000, true},
        {4, k_torment, "Torment", 2, 5000, false},   {4, k_poison, "Poisoned", 1, 4000, false},
        {4, k_weakness, "Weakness", 1, 800, false},  {5, k_poison, "Poisoned", 1, 5000, true},
        {5, k_bleeding, "Bleeding", 1, 6000, false}, {6, k_torment, "Torment", 1, 6000, true},
        {3, k_confusion, "Confusion", 1, 5000, false}, {8, k_bleeding, "Bleeding", 1, 5000, false},
        {8, k_crippled, "Crippled", 1, 1000, false}, {7, k_vulnerability, "Vulnerability", 1, 8000, false},
        {1, k_vulnerability, "Vulnerability", 1, 8000, false}, {9, k_vulnerability, "Vulnerability", 1, 8000, false},
        {9, k_weakness, "Weakness", 1, 500, false},
    };
    // Walks each condition over the whole boss fight, with a first application at 2600 plus 37 ms
    // per giver index, so that different givers do not act in the same millisecond.
    for (const auto& c : conditions)
        for (uint64_t t = boss_start + 600 + static_cast<uint64_t>(c.giver) * 37; t < boss_end; t += static_cast<uint64_t>(rng.range(800, 1400))) {
            if (gone(c.giver, t))
                break;
            // A skipped round still advances t. During the split no chance is drawn, because the
            // first test already decides.
            if (in_split(t) || !rng.chance(85))
                continue;
            // One event stands for one stack. Three stacks of Bleeding at t become events at t, t
            // + 1 and t + 2.
            for (int n = 0; n < c.stacks; ++n)
                apply(t + static_cast<uint64_t>(n), c.giver, boss, c.id, c.ms, c.name);
        }
    // Ticks follow a fixed clock, 3000 to 61000 in steps of a second, and do not consult the
    // applications generated above. Only rows marked as ticking produce damage, one event per row
    // and second.
    for (const auto& c : conditions)
        if (c.ticks)
            for (uint64_t t = boss_start + 1000; t < boss_end; t += 1000) {
                if (gone(c.giver, t) || in_split(t))
                    continue;
                // The amount goes into buff_dmg and value stays 0, so the event reads as damage
                // and not as a new application. The 3 ms shift keeps ticks off the full second.
                ArcCombatEvent e = base_event(t_of(t + 3), agent(c.giver), &agent(boss));
                e.buff = 1;
                e.skillid = c.id;
                e.buff_dmg = rng.range(250, 900);
                add(t + 3, ScriptFeed::squad, e, c.giver, boss, c.name);
            }
    // Boons: each giver refreshes its boons on its subgroup (or the squad) every few seconds; a few
    // applications miss a player who stands too far away.
    const struct { int giver; uint32_t id; const char* name; int stacks, ms, every; bool squad; } boons[] = {
        {0, k_quickness, "Quickness", 1, 2600, 3000, false}, {0, k_might, "Might", 3, 8000, 3000, false},
        {0, k_aegis, "Aegis", 1, 3000, 9000, false},         {0, k_stability, "Stability", 2, 4000, 12000, false},
        {6, k_alacrity, "Alacrity", 1, 2900, 3000, false},   {6, k_might, "Might", 3, 6000, 3000, false},
        {6, k_fury, "Fury", 1, 2500, 3000, false},           {2, k_fury, "Fury", 1, 2000, 4000, false},
        {3, k_alacrity, "Alacrity", 1, 2800, 3000, false},   {3, k_quickness, "Quickness", 1, 2500, 3000, false},
        {5, k_might, "Might", 4, 8000, 3000, false},         {5, k_fury, "Fury", 1, 3000, 3000, false},
        {5, k_regeneration, "Regeneration", 1, 4000, 5000, true}, {5, k_protection, "Protection", 1, 3000, 6000, false},
        {7, k_swiftness, "Swiftness", 1, 6000, 8000, false}, {4, k_vigor, "Vigor", 1, 4000, 7000, false},
        {9, k_might, "Might", 1, 6000, 4000, false},
    };
    // The interval is fixed here, unlike for conditions. Where a duration is shorter than its
    // interval, a gap remains: Quickness from player 0 lasts 2600 ms and returns after 3000,
    // leaving 400 ms uncovered.
    for (const auto& b : boons)
        for (uint64_t t = boss_start + 300 + static_cast<uint64_t>(b.giver) * 53; t < boss_end; t += static_cast<uint64_t>(b.every)) {
            if (gone(b.giver, t))
                break;
            for (int target = 0; target < players; ++target) {
                // Without the squad flag a boon stays in the giver's subgroup. Regeneration from
                // player 5 is the one row that reaches both.
                if (gone(target, t) || (!b.squad && agent(target).subgroup != agent(b.giver).subgroup))
                    continue;
                // The giver always gets its own boon; the others get it with a chance of 88 %,
                // drawn once per application and not per stack.
                if (target != b.giver && !rng.chance(88))
                    continue;
                for (int n = 0; n < b.stacks; ++n)
                    apply(t + static_cast<uint64_t>(n), b.giver, target, b.id, b.ms, b.name);
            }
        }
    // The boss strips boons: every 8 s its Unstable Magic Spike takes Quickness and Might from one
    // player. The spellbreaker and the chronomancer strip the boss's own Protection and Stability.
    for (uint64_t t = boss_start + 5200; t < boss_end; t += 8000) {
        // The target is drawn before the checks, so a skipped strip uses up a random number as
        // well.
        const int target = rng.range(0, players - 1);
        if (gone(target, t) || in_split(t))
            continue;
        // The removed durations are fixed numbers, not worked out from the boons applied earlier.
        remove(t, target, boss, k_quickness, 1200, "Quickness");
        remove(t, target, boss, k_might, 3000, "Might");
    }
    for (uint64_t t = boss_start + 3500; t < boss_end; t += 6000) {
        if (in_split(t))
            continue;
        apply(t, boss, boss, k_protection, 5000, "Protection");
        apply(t, boss, boss, k_stability, 5000, "Stability");
        // The removed time is what remains of the 5000 ms: 4100 after 900 ms, and 3700 after 1300
        // ms for Stability. Once player 3 is down, Stability is no longer stripped, so the last
        // such strip belongs to the application at 35500.
        remove(t + 900, boss, 9, k_protection, 4100, "Protection");
        if (!gone(3, t))
            remove(t + 1300, boss, 3, k_stability, 3700, "Stability");
    }
    // The boss puts conditions on the squad; the druid, the firebrand and the scourge cleanse
    // others, and now and then a player cleanses itself.
    const struct { uint32_t id; const char* name; } incoming[] = {
        {k_poison, "Poisoned"}, {k_bleeding, "Bleeding"}, {k_crippled, "Crippled"}, {k_weakness, "Weakness"}};
    const int cleansers[] = {5, 0, 4, 5, 4};
    int incoming_count = 0;
    for (uint64_t t = boss_start + 2100; t < boss_end; t += static_cast<uint64_t>(rng.range(1500, 2600))) {
        const int target = rng.range(0, players - 1);
        if (gone(target, t) || in_split(t))
            continue;
        // The counter moves only when a condition is really applied, so skipped rounds do not
        // disturb the rotation of the four conditions.
        const auto& c = incoming[static_cast<size_t>(incoming_count % 4)];
        apply(t, boss, target, c.id, 6000, c.name);
        // Every sixth condition is cleansed by its own target, the rest by the list in turn. At
        // count 5 the target does it; at count 6 the condition is Crippled and cleansers[1],
        // player 0, removes it. The list must not contain the player who dies, as the cleanser is
        // not checked.
        const int cleanser = incoming_count % 6 == 5 ? target : cleansers[incoming_count % 5];
        remove(t + static_cast<uint64_t>(rng.range(400, 1800)), target, cleanser, c.id,
               rng.range(3000, 5000), c.name);
        ++incoming_count;
    }
    // The boss hits back; part of each hit goes into barrier when the scourge's shade is up. Every
    // few hits one is evaded, blocked or meets an invulnerable target instead.
    int boss_hit = 0;
    for (uint64_t t = boss_start + 900; t < boss_end; t += static_cast<uint64_t>(rng.range(700, 1300))) {
        if (in_split(t))
            continue;
        int target = rng.range(0, players - 1);
        // A hit on the downed player is redirected to player 1 instead of dropped, which keeps the
        // boss attacking at the same pace.
        if (gone(target, t))
            target = 1;
        ArcCombatEvent e = base_event(t_of(t), agent(boss), &agent(target));
        e.skillid = 31860;
        e.value = rng.range(1200, 5200);
        e.iff = 1;
        if (rng.chance(35))
            e.overstack_value = static_cast<uint32_t>(rng.range(300, 1100));
        ++boss_hit;
        // The tests are tried from left to right and the first match wins. Hit 2 is evaded, hit 3
        // blocked, hit 6 meets an invulnerable target; hit 17 fits all three conditions and counts
        // as an evade.
        const uint8_t avoided = boss_hit % 5 == 2 ? 4 : boss_hit % 7 == 3 ? 3 : boss_hit % 11 == 6 ? 6 : 0;
        if (avoided != 0) {
            e.result = avoided; // evade, block, invulnerable: no damage
            // Damage and barrier were already rolled, so both are cleared to make the avoided hit
            // carry neither.
            e.value = 0;
            e.overstack_value = 0;
        }
        add(t, ScriptFeed::squad, e, boss, target, "Unstable Magic Spike");
    }
    // The split's guardians hit back with their own skill and die one after the other.
    for (uint64_t t = split_start + 400; t < split_end; t += static_cast<uint64_t>(rng.range(600, 1000))) {
        // Same thirds as for the players' strikes, so the guardian that attacks is the one being
        // attacked at that time. No check for the downed player is needed, since the split ends 10
        // s before it goes down.
        const int src = first_split_add + static_cast<int>((t - split_start) * 3 / (split_end - split_start));
        const int target = rng.range(0, players - 1);
        ArcCombatEvent e = base_event(t_of(t), agent(src), &agent(target));
        e.skillid = 31419;
        e.value = rng.range(800, 2600);
        e.iff = 1;
        add(t, ScriptFeed::squad, e, src, target, "Magic Pulse");
    }
    // The deaths fall 100 ms before the end of each third, at 26233, 28566 and 30900, so the last
    // guardian dies while the split is still on.
    for (int a = first_split_add; a <= last_split_add; ++a)
        statechange(split_start + static_cast<uint64_t>(a - first_split_add + 1) * (split_end - split_start) / 3 - 100, a,
                    k_sc_change_dead);
    // Everyone dodges now and then (the dodge's activation); the dead player no more.
    for (int i = 0; i < players; ++i)
        for (uint64_t t = boss_start + 2500 + static_cast<uint64_t>(i) * 900; t < boss_end; t += 9000 + static_cast<uint64_t>(i) * 600) {
            // Start and interval both grow with the index. Player 3 dodges at 7200, 18000, 28800
            // and 39600; the next one, at 50400, ends its loop.
            if (gone(i, t))
                break;
            ArcCombatEvent e = base_event(t_of(t), agent(i), nullptr);
            e.skillid = 65001;
            e.is_activation = 1;
            add(t, ScriptFeed::squad, e, i, -1, "Dodge");
        }
    // One player goes down and dies: the boss and its bleeding wear the chronomancer down (with the
    // health updates of arcdps on the way), a last hit downs it, and six seconds later it dies.
    {
        // Must stay sorted by time, because health is carried from one entry to the next.
        const struct { uint64_t at; int damage; bool bleed; const char* name; uint32_t skill; } hits[] = {
            {33400, 4100, false, "Unstable Magic Spike", 31860}, {34600, 620, true, "Bleeding", k_bleeding},
            {35600, 640, true, "Bleeding", k_bleeding},          {36200, 5200, false, "Unstable Magic Spike", 31860},
            {37600, 610, true, "Bleeding", k_bleeding},          {38300, 3900, false, "Unstable Magic Spike", 31860},
            {39400, 2600, false, "Distributed Magic", 31392},    {43500, 2100, false, "Unstable Magic Spike", 31860},
            {45200, 1800, false, "Unstable Magic Spike", 31860},
        };
        // Health is counted in hundredths of a percent, so 10000 is full. Only the hits listed
        // here lower it; random boss hits on this player are not included.
        int health = 10000;
        bool downed = false;
        // The health update carries the new value in dst_agent, which is why no destination agent
        // is passed.
        auto health_update = [&](uint64_t at, int value) {
            ArcCombatEvent h = base_event(t_of(at), agent(down_player), nullptr);
            h.is_statechange = k_sc_health_update;
            h.dst_agent = static_cast<uint64_t>(value);
            add(at, ScriptFeed::squad, h, down_player, -1, nullptr);
        };
        health_update(32000, health);
        for (const auto& h : hits) {
            ArcCombatEvent e = base_event(t_of(h.at), agent(boss), &agent(down_player));
            e.skillid = h.skill;
            e.iff = 1;
            if (h.bleed) {
                e.buff = 1;
                e.buff_dmg = h.damage;
            } else {
                e.value = h.damage;
            }
            add(h.at, ScriptFeed::squad, e, boss, down_player, h.name);
            // The first hit after 41000 switches to the downed bar. Its update is stamped 41050
            // although it is appended after the hit at 43500, and the final sort puts it in place.
            if (h.at > down_at && !downed) {
                downed = true; // the downed state's own health bar starts full
                health = 10000;
                health_update(down_at + 50, health);
            }
            // Damage is scaled to a pool of 21000 health: 4100 takes off 1952 and leaves 8048. The
            // floor of 300 keeps the bar at 3 % or more, so this sum never reports the player at
            // zero.
            health = std::max(health - h.damage * 10000 / 21000, 300);
            health_update(h.at + 50, health);
        }
    }
    {
        // The downing hit lands 200 ms before the state change, and the killing blow below lands
        // 100 ms before the death, so a reader of the events meets the cause first.
        ArcCombatEvent e = base_event(t_of(down_at - 200), agent(boss), &agent(down_player));
        e.skillid = 31392;
        e.value = 14800;
        e.result = 9; // downed
        add(down_at - 200, ScriptFeed::squad, e, boss, down_player, "Distributed Magic");
        statechange(down_at, down_player, k_sc_change_down);
        ArcCombatEvent k = base_event(t_of(dead_at - 100), agent(boss), &agent(down_player));
        k.skillid = 31860;
        k.value = 6200;
        k.result = 8; // killing blow
        add(dead_at - 100, ScriptFeed::squad, k, boss, down_player, "Unstable Magic Spike");
        statechange(dead_at, down_player, k_sc_change_dead);
    }
    // The boss dies; the log ends.
    {
        // The boss's death at 62000 comes before the log end at 62200, so the death still belongs
        // to the log.
        statechange(boss_end, boss, k_sc_change_dead);
        ArcCombatEvent l = base_event(t_of(boss_end + 200), agent(boss), nullptr);
        l.is_statechange = k_sc_log_end;
        l.src_agent = agent(boss).prof;
        add(boss_end + 200, ScriptFeed::squad, l, boss, -1, nullptr);
    }
    // Trash adds after the boss.
    const uint64_t trash_start = 72000, trash_end = 84000;
    for (uint64_t t = trash_start; t < trash_end; t += static_cast<uint64_t>(rng.range(150, 300))) {
        const int src = rng.range(0, players - 1);
        // The player who died in the boss fight stays out of the trash fight as well. Its turn is
        // skipped, not given to someone else.
        if (src == down_player)
            continue;
        const int dst = rng.range(first_add, last_add);
        const Skill& sk = k_player_skills[src][rng.range(0, 2)];
        ArcCombatEvent e = base_event(t_of(t), agent(src), &agent(dst));
        e.skillid = sk.id;
        e.value = rng.range(sk.min, sk.max);
        e.result = rng.chance(35) ? 1 : 0;
        e.is_flanking = rng.chance(40);
        add(t, ScriptFeed::squad, e, src, dst, sk.name);
    }
    // The four adds die 50 ms apart, from 84300 to 84450, after the last strike, which comes
    // before 84000.
    for (int dst = first_add; dst <= last_add; ++dst)
        statechange(trash_end + static_cast<uint64_t>(dst - first_add + 6) * 50, dst, k_sc_change_dead);
    // Playback stops at the first event that lies in the future, so the list has to be in time
    // order. The sort must be stable to keep events of the same millisecond as they were appended,
    // such as the ten joins at 0 in player order.
    std::stable_sort(ev.begin(), ev.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.at_ms < b.at_ms; });
    f.length_ms = trash_end + 1000;
    return f;
}

// Raises the events due up to script_ms, that time included, and returns how many list entries it
// consumed. f.next remembers the position between calls, so an entry is raised once, and a call
// with an earlier time does nothing. To replay, the caller has to reset f.next.
size_t play_scripted_fight(ScriptedFight& f, TestLoader* loader, uint64_t script_ms)
{
    size_t raised = 0;
    while (f.next < f.events.size() && f.events[f.next].at_ms <= script_ms) {
        // The cursor moves on before the event is raised. s refers into f.events, so handlers must
        // not cause that list to change while they run.
        ScriptEvent& s = f.events[f.next++];
        if (s.feed == ScriptFeed::join) {
            test_loader_raise(loader, "EV_ARCDPS_SQUAD_JOIN", &s.join);
            ++raised;
            continue;
        }
        ArcAgent src{}, dst{};
        // Two layouts share one struct. A combat agent has its character name and agent id; the
        // destination of a notification has the account name, the instance id in the id field and
        // the subgroup in the last field. The name pointers refer to strings owned by f.agents.
        auto fill = [&](ArcAgent& out, int index, bool notification_dst) {
            const ScriptAgent& a = f.agents[static_cast<size_t>(index)];
            if (notification_dst) {
                out = {a.account.c_str(), a.instance_id, a.prof, a.elite, a.self, a.subgroup};
            } else {
                out = {a.name.c_str(), a.id, a.prof, a.elite, a.self, 0};
            }
        };
        ArcCombatPayload p{};
        if (!s.has_event) {
            // Agent notification: source carries the character, destination the account.
            fill(src, s.src, false);
            // Clears the elite value that fill copied, because in a message without an event this
            // field of the source tells the kind of notification. The real specialization travels
            // in the destination.
            src.elite = 0;
            fill(dst, s.dst, true);
            p = {nullptr, &src, &dst, nullptr};
        } else {
            if (s.src >= 0)
                fill(src, s.src, false);
            if (s.dst >= 0)
                fill(dst, s.dst, false);
            // The payload points at locals of this loop pass, so a handler that wants to keep
            // agents or the payload has to copy them before it returns.
            p = {&s.ev, s.src >= 0 ? &src : nullptr, s.dst >= 0 ? &dst : nullptr, s.skill_name};
        }
        test_loader_raise(loader, "EV_ARCDPS_COMBATEVENT_SQUAD_RAW", &p);
        // The local player's own events also arrive on the local feed, with its damage negative.
        if (s.has_event && s.src == 0 && s.ev.is_statechange == 0 && s.ev.is_buffremove == 0) {
            // Works on a copy so that the stored event keeps its positive damage. A strike of 3000
            // goes out as -3000, a tick has buff_dmg negated, and a buff application keeps its
            // duration in value because only its zero buff_dmg is negated.
            ArcCombatEvent local = s.ev;
            if (local.buff == 0)
                local.value = -local.value;
            else
                local.buff_dmg = -local.buff_dmg;
            ArcCombatPayload lp{&local, p.src, p.dst, s.skill_name};
            test_loader_raise(loader, "EV_ARCDPS_COMBATEVENT_LOCAL_RAW", &lp);
        }
        // The extra local message is not counted, so the result matches the distance f.next has
        // moved.
        ++raised;
    }
    return raised;
}
