// A squad fed through ingest_record as the event threads would: records of 5 to 50 players, fights
// of any length with a boss, adds, damage taken, breakbar, dodges and, when asked, downs and
// deaths. Shared by the writer's benchmarks and the writer's golden texts, so both look at the
// same sessions. Header only: the benchmarks do not link the test support library.
#pragma once
#include <cstdint>
#include <string>

#include "feed/arc_types.h"
#include "feed/forward_records.h"
#include "feed/live_engine.h"

namespace squad_session {

constexpr uint64_t k_first_player = 3001;
constexpr uint64_t k_first_npc = 700001;
constexpr uint32_t k_elites[] = {62, 0, 55, 40, 56, 64, 65, 66, 70, 69, 18, 7, 60, 57};

struct Feeder {
    uint64_t tick = 1000000;
    uint64_t seed = 88172645463325252ull;
    bool downs = false; // players go down and die now and then
    uint8_t buf[k_forward_record_max];

    uint32_t random(uint32_t n)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return uint32_t(seed % n);
    }
    void send(size_t n) { ingest_record(buf, n, tick); }

    void squad(int players)
    {
        for (int i = 0; i < players; ++i) {
            const std::string name = "Player " + std::to_string(i);
            const std::string account = ":Account." + std::to_string(1000 + i);
            const uint32_t elite = k_elites[size_t(i) % (sizeof k_elites / sizeof k_elites[0])];
            const ArcAgent src{name.c_str(), k_first_player + uint64_t(i), 1, 0, 0, 0};
            const ArcAgent dst{account.c_str(), 0, uint32_t(1 + i % 9), elite, i == 0 ? 1u : 0u, uint16_t(1 + i / 5)};
            send(build_agent_record(buf, src, &dst));
        }
    }
    void combat(const ArcCombatEvent& ev, uint32_t dst_prof, uint32_t dst_elite)
    {
        const ArcAgent dst{nullptr, ev.dst_agent, dst_prof, dst_elite, 0, 0};
        send(build_combat_record(buf, ev, nullptr, &dst));
    }
    void strike(uint64_t t, uint64_t player, uint64_t npc, uint32_t species, int32_t value, uint32_t skill,
                bool condition)
    {
        ArcCombatEvent ev{};
        ev.time = t;
        ev.src_agent = player;
        ev.dst_agent = npc;
        ev.skillid = skill;
        if (condition) {
            ev.buff = 1;
            ev.buff_dmg = value;
        } else {
            ev.value = value;
            ev.result = uint8_t(random(3) == 0 ? 1 : 0);
            ev.is_flanking = uint8_t(random(2));
        }
        combat(ev, species, k_arc_non_player);
    }
    void taken(uint64_t t, uint64_t npc, uint64_t player, int32_t value, uint32_t skill)
    {
        ArcCombatEvent ev{};
        ev.time = t;
        ev.src_agent = npc;
        ev.dst_agent = player;
        ev.value = value;
        ev.skillid = skill;
        combat(ev, 4, 55);
    }
    void state(uint64_t t, uint64_t src, uint8_t sc, uint8_t result = 0, int32_t value = 0, uint64_t dst = 0)
    {
        ArcCombatEvent ev{};
        ev.time = t;
        ev.src_agent = src;
        ev.dst_agent = dst;
        ev.is_statechange = sc;
        ev.result = result;
        ev.value = value;
        combat(ev, uint32_t(dst ? 16000 : 0), dst ? k_arc_non_player : 0);
    }
    void npc_name(uint64_t npc, uint32_t species, const std::string& name)
    {
        send(build_npc_name_record(buf, npc, species, name.c_str()));
    }

    // One second of a fight: every player hits the target four times and ticks a condition, some
    // hit an add, the boss hits back, now and then a breakbar hit and a dodge.
    void second(uint64_t t, int players, uint64_t boss, uint32_t species, int s)
    {
        for (int i = 0; i < players; ++i) {
            const uint64_t p = k_first_player + uint64_t(i);
            for (int j = 0; j < 4; ++j)
                strike(t + uint64_t(i * 4 + j), p, boss, species, int32_t(600 + random(1800)),
                       uint32_t(10000 + (i % 9) * 40 + random(12)), false);
            strike(t + 500 + uint64_t(i), p, boss, species, int32_t(150 + random(400)), 736 + uint32_t(random(2)), true);
            if ((s + i) % 3 == 0)
                strike(t + 700 + uint64_t(i), p, boss + 1, species + 1, int32_t(300 + random(900)), 10001, false);
            if ((s + i) % 10 == 0) {
                ArcCombatEvent ev{};
                ev.time = t + 800;
                ev.src_agent = p;
                ev.dst_agent = boss;
                ev.result = 10;
                ev.value = int32_t(50 + random(300));
                combat(ev, species, k_arc_non_player);
            }
            if ((s + i) % 7 == 0) {
                ArcCombatEvent ev{};
                ev.time = t + 900;
                ev.src_agent = p;
                ev.is_activation = 1;
                ev.skillid = 65001;
                combat(ev, 0, 0);
            }
        }
        for (int k = 0; k < 6; ++k)
            taken(t + 100 + uint64_t(k), boss, k_first_player + random(uint32_t(players)), int32_t(500 + random(4000)),
                  uint32_t(50000 + random(16)));
        if (downs && s % 4 == 3) {
            const uint64_t p = k_first_player + random(uint32_t(players));
            ArcCombatEvent hp{};
            hp.time = t + 940;
            hp.src_agent = p;
            hp.dst_agent = 4000 + random(6000);
            hp.is_statechange = 8;
            combat(hp, 0, 0);
            taken(t + 950, boss, p, int32_t(9000 + random(1000)), uint32_t(50000 + random(4)));
            state(t + 960, p, s % 8 == 7 ? 4 : 5);
        }
    }

    // A fight of `seconds` at event time t0; boss fights run inside a log, others end on the idle time.
    void fight(uint64_t& t, int players, int seconds, bool boss, uint64_t npc, uint32_t species, bool close = true)
    {
        npc_name(npc, species, boss ? "Boss " + std::to_string(species) : "Trash " + std::to_string(species));
        npc_name(npc + 1, species + 1, "Add");
        if (boss)
            state(t - 500, species, 9);
        for (int s = 0; s < seconds; ++s) {
            second(t, players, npc, species, s);
            t += 1000;
            tick += 1000;
        }
        if (!close)
            return;
        if (boss) {
            state(t, 0, 10);
        } else {
            tick += 9000;
            t += 9000;
            state(t, 0, 0); // a record after the idle time closes the fight
        }
    }
};

// A session: the engine that was fed and the tick of its last record.
struct Session {
    LiveEngine* engine = nullptr;
    uint64_t now = 0;
    uint64_t time = 0;  // event time of the next second
    std::string player; // a squad member's id
};

// Takes the engine the feeder filled out of g_live_engine, so several sessions can live at once.
inline Session take_engine(const Feeder& f, uint64_t time)
{
    Session s;
    s.engine = g_live_engine;
    g_live_engine = nullptr;
    s.now = f.tick;
    s.time = time;
    s.player = std::to_string(k_first_player + 3);
    return s;
}

// A 5-player one-minute fight, still running.
inline Session make_small_fight()
{
    create_live_engine();
    Feeder f;
    f.squad(5);
    uint64_t t = 5000000;
    f.fight(t, 5, 60, false, k_first_npc, 16000, false);
    return take_engine(f, t);
}

// A 50-player ten-minute boss fight, still running.
inline Session make_raid_fight()
{
    create_live_engine();
    Feeder f;
    f.squad(50);
    uint64_t t = 5000000;
    f.fight(t, 50, 600, true, k_first_npc, 16000, false);
    return take_engine(f, t);
}

// Two hours of 50 players: 50 fights (a boss after every four trash fights, 100 s each with a
// 44 s pause), the history full at 15 entries, and a running fight at the end.
inline Session make_two_hour_session(int fights = 50)
{
    create_live_engine();
    g_live_engine->merge_trash = 0;
    Feeder f;
    f.squad(50);
    uint64_t t = 5000000;
    for (int i = 0; i < fights; ++i) {
        f.fight(t, 50, 100, i % 5 == 4, k_first_npc + uint64_t(i) * 2, 16000 + uint32_t(i) * 2);
        t += 35000;
        f.tick += 35000;
    }
    f.fight(t, 50, 60, true, k_first_npc + 500, 17000, false);
    return take_engine(f, t);
}

// Ten players through short trash fights that merge into "Trash" aggregates around two boss fights,
// with downs and deaths, and a running trash fight at the end.
inline Session make_trash_session()
{
    create_live_engine();
    g_live_engine->merge_trash = 1;
    Feeder f;
    f.downs = true;
    f.squad(10);
    uint64_t t = 5000000;
    const int lengths[] = {6, 9, 5, 40, 7, 12, 8, 30, 6, 11};
    for (int i = 0; i < 10; ++i) {
        const bool boss = i == 3 || i == 7;
        f.fight(t, 10, lengths[i], boss, k_first_npc + uint64_t(i) * 2, 16000 + uint32_t(i % 4) * 2);
        t += 5000;
        f.tick += 5000;
    }
    f.fight(t, 10, 9, false, k_first_npc + 100, 16002, false);
    return take_engine(f, t);
}

} // namespace squad_session
