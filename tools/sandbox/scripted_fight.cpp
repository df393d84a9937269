#include "tools/sandbox/scripted_fight.h"

#include <algorithm>
#include <cstring>

#include "tools/loader/test_loader.h"

namespace {

struct Rng {
    uint32_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
};

// arcdps state-change kinds used by the script.
enum : uint8_t {
    k_sc_enter_combat = 1,
    k_sc_exit_combat = 2,
    k_sc_change_dead = 4,
    k_sc_change_down = 5,
    k_sc_log_start = 9,
    k_sc_log_end = 10,
};

struct Skill {
    uint32_t id;
    const char* name;
    int min, max;
};

const Skill k_player_skills[5][3] = {
    {{9137, "Valiant Bulwark", 900, 2400}, {46148, "Mantra of Flame", 1500, 3800}, {9104, "Zealot's Flame", 400, 1200}},
    {{14402, "Arcing Slice", 2000, 5200}, {30851, "Decapitate", 3000, 7000}, {14375, "Eviscerate", 2500, 6000}},
    {{5539, "Lava Font", 700, 2100}, {5501, "Meteor Shower", 1200, 2800}, {5491, "Fireball", 600, 1600}},
    {{10310, "Mind Slash", 800, 2000}, {29697, "Split Second", 900, 2500}, {10186, "Blurred Frenzy", 300, 900}},
    {{44296, "Harbinger of Death", 500, 1400}, {10554, "Shroud Pulse", 600, 1500}, {43148, "Sand Swell", 700, 1700}},
};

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

ScriptedFight make_scripted_fight(uint32_t seed)
{
    ScriptedFight f;
    Rng rng{seed ? seed : 1};
    f.arc_time_base = 5'000'000;
    // index 0..4 players, 5 boss, 6..9 adds
    f.agents = {
        {"Aurelia Dawnguard", "aurelia.4821", 2001, 101, 1, 62, 1, 1},  // Guardian / Firebrand (the local player)
        {"Brakk Ironhide", "brakk.1193", 2002, 102, 2, 18, 0, 1},       // Warrior / Berserker
        {"Cerys Emberwind", "cerys.7740", 2003, 103, 6, 56, 0, 1},      // Elementalist / Weaver
        {"Dorin Glasshand", "dorin.3305", 2004, 104, 7, 40, 0, 2},      // Mesmer / Chronomancer
        {"Esk Marrowveil", "esk.9012", 2005, 105, 8, 60, 0, 2},         // Necromancer / Scourge
        {"Vale Guardian", "", 9001, 201, 15438, k_arc_non_player, 0, 0},
        {"Seeker", "", 9002, 202, 15426, k_arc_non_player, 0, 0},
        {"Seeker", "", 9003, 203, 15426, k_arc_non_player, 0, 0},
        {"Seeker", "", 9004, 204, 15426, k_arc_non_player, 0, 0},
        {"Blue Pylon", "", 9005, 205, 15420, k_arc_non_player, 0, 0},
    };
    auto& ev = f.events;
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

    // The squad joins: join events and the squad feed's agent notifications.
    for (int i = 0; i < 5; ++i) {
        const ScriptAgent& a = f.agents[static_cast<size_t>(i)];
        ScriptEvent j{};
        j.at_ms = 0;
        j.feed = ScriptFeed::join;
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
        ScriptEvent n{};
        n.at_ms = 100 + static_cast<uint64_t>(i) * 10;
        n.feed = ScriptFeed::squad;
        n.has_event = false;
        n.src = i;
        n.dst = i;
        ev.push_back(n);
    }

    const uint64_t boss_start = 2000, boss_end = 62000;
    add(boss_start - 500, ScriptFeed::squad, [&] {
        ArcCombatEvent e = base_event(t_of(boss_start - 500), f.agents[5], nullptr);
        e.is_statechange = k_sc_log_start;
        e.src_agent = f.agents[5].prof;
        return e;
    }(), 5, -1, nullptr);
    for (int i = 0; i < 5; ++i) {
        ArcCombatEvent e = base_event(t_of(boss_start), f.agents[static_cast<size_t>(i)], nullptr);
        e.is_statechange = k_sc_enter_combat;
        e.dst_agent = f.agents[static_cast<size_t>(i)].subgroup;
        add(boss_start, ScriptFeed::squad, e, i, -1, nullptr);
    }

    const int down_player = 3;
    const uint64_t down_at = 41000, dead_at = 47000;
    // Player strikes and condition ticks on the boss.
    for (int i = 0; i < 5; ++i) {
        for (uint64_t t = boss_start + 150 + static_cast<uint64_t>(i) * 70; t < boss_end; t += static_cast<uint64_t>(rng.range(380, 820))) {
            if (i == down_player && t >= down_at)
                break;
            const Skill& sk = k_player_skills[i][rng.range(0, 2)];
            ArcCombatEvent e = base_event(t_of(t), f.agents[static_cast<size_t>(i)], &f.agents[5]);
            e.skillid = sk.id;
            const bool crit = rng.chance(38);
            e.result = crit ? 1 : (rng.chance(6) ? 2 : 0);
            e.value = rng.range(sk.min, sk.max) * (crit ? 3 : 2) / 2;
            e.is_flanking = rng.chance(45);
            e.is_ninety = rng.chance(70);
            e.is_moving = rng.chance(30);
            add(t, ScriptFeed::squad, e, i, 5, sk.name);
        }
        // condition ticks once a second from the scourge, weaver and firebrand
        if (i == 0 || i == 2 || i == 4)
            for (uint64_t t = boss_start + 1000; t < boss_end; t += 1000) {
                ArcCombatEvent e = base_event(t_of(t), f.agents[static_cast<size_t>(i)], &f.agents[5]);
                e.buff = 1;
                e.skillid = i == 4 ? 736u : 737u; // bleeding, burning
                e.buff_dmg = rng.range(250, 900);
                add(t, ScriptFeed::squad, e, i, 5, i == 4 ? "Bleeding" : "Burning");
            }
    }
    // Boon applications every 3 s: might, fury, quickness (firebrand) and alacrity (chronomancer).
    const struct { int giver; uint32_t id; const char* name; int dur; } boons[] = {
        {0, 740, "Might", 8000}, {0, 1187, "Quickness", 4000}, {3, 30328, "Alacrity", 5000}, {2, 725, "Fury", 6000}};
    for (uint64_t t = boss_start + 300; t < boss_end; t += 3000)
        for (const auto& b : boons)
            for (int target = 0; target < 5; ++target) {
                if (target == down_player && t >= down_at)
                    continue;
                ArcCombatEvent e = base_event(t_of(t), f.agents[static_cast<size_t>(b.giver)], &f.agents[static_cast<size_t>(target)]);
                e.buff = 1;
                e.skillid = b.id;
                e.value = b.dur;
                add(t, ScriptFeed::squad, e, b.giver, target, b.name);
            }
    // The boss hits back; part of each hit goes into barrier when the scourge's shade is up. Every
    // few hits one is evaded, blocked or meets an invulnerable target instead (on a fixed count, so
    // the random sequence of the rest stays as it is).
    int boss_hit = 0;
    for (uint64_t t = boss_start + 900; t < boss_end; t += static_cast<uint64_t>(rng.range(900, 1700))) {
        int target = rng.range(0, 4);
        if (t >= down_at && target == down_player)
            target = 1;
        ArcCombatEvent e = base_event(t_of(t), f.agents[5], &f.agents[static_cast<size_t>(target)]);
        e.skillid = 31860;
        e.value = rng.range(1200, 5200);
        e.iff = 1;
        if (rng.chance(35))
            e.overstack_value = static_cast<uint32_t>(rng.range(300, 1100));
        ++boss_hit;
        const uint8_t avoided = boss_hit % 5 == 2 ? 4 : boss_hit % 7 == 3 ? 3 : boss_hit % 11 == 6 ? 6 : 0;
        if (avoided != 0) {
            e.result = avoided; // evade, block, invulnerable: no damage
            e.value = 0;
            e.overstack_value = 0;
        }
        add(t, ScriptFeed::squad, e, 5, target, "Unstable Magic Spike");
    }
    // Everyone dodges now and then (the dodge's activation); the dead player no more.
    for (int i = 0; i < 5; ++i)
        for (uint64_t t = boss_start + 2500 + static_cast<uint64_t>(i) * 1700; t < boss_end; t += 9000 + static_cast<uint64_t>(i) * 600) {
            if (i == down_player && t >= down_at)
                break;
            ArcCombatEvent e = base_event(t_of(t), f.agents[static_cast<size_t>(i)], nullptr);
            e.skillid = 65001;
            e.is_activation = 1;
            add(t, ScriptFeed::squad, e, i, -1, "Dodge");
        }
    // One player goes down and dies.
    {
        ArcCombatEvent e = base_event(t_of(down_at - 200), f.agents[5], &f.agents[down_player]);
        e.skillid = 31392;
        e.value = 14800;
        e.result = 9; // downed
        add(down_at - 200, ScriptFeed::squad, e, 5, down_player, "Distributed Magic");
        ArcCombatEvent d = base_event(t_of(down_at), f.agents[down_player], nullptr);
        d.is_statechange = k_sc_change_down;
        add(down_at, ScriptFeed::squad, d, down_player, -1, nullptr);
        ArcCombatEvent k = base_event(t_of(dead_at - 100), f.agents[5], &f.agents[down_player]);
        k.skillid = 31860;
        k.value = 6200;
        k.result = 8; // killing blow
        add(dead_at - 100, ScriptFeed::squad, k, 5, down_player, "Unstable Magic Spike");
        ArcCombatEvent x = base_event(t_of(dead_at), f.agents[down_player], nullptr);
        x.is_statechange = k_sc_change_dead;
        add(dead_at, ScriptFeed::squad, x, down_player, -1, nullptr);
    }
    // The boss dies; the log ends.
    {
        ArcCombatEvent x = base_event(t_of(boss_end), f.agents[5], nullptr);
        x.is_statechange = k_sc_change_dead;
        add(boss_end, ScriptFeed::squad, x, 5, -1, nullptr);
        ArcCombatEvent l = base_event(t_of(boss_end + 200), f.agents[5], nullptr);
        l.is_statechange = k_sc_log_end;
        l.src_agent = f.agents[5].prof;
        add(boss_end + 200, ScriptFeed::squad, l, 5, -1, nullptr);
    }
    // Trash adds after the boss.
    const uint64_t trash_start = 72000, trash_end = 84000;
    for (uint64_t t = trash_start; t < trash_end; t += static_cast<uint64_t>(rng.range(300, 600))) {
        const int src = rng.range(0, 4);
        if (src == down_player)
            continue;
        const int dst = rng.range(6, 9);
        const Skill& sk = k_player_skills[src][rng.range(0, 2)];
        ArcCombatEvent e = base_event(t_of(t), f.agents[static_cast<size_t>(src)], &f.agents[static_cast<size_t>(dst)]);
        e.skillid = sk.id;
        e.value = rng.range(sk.min, sk.max);
        e.result = rng.chance(35) ? 1 : 0;
        e.is_flanking = rng.chance(40);
        add(t, ScriptFeed::squad, e, src, dst, sk.name);
    }
    for (int dst = 6; dst <= 9; ++dst) {
        ArcCombatEvent x = base_event(t_of(trash_end + static_cast<uint64_t>(dst) * 50), f.agents[static_cast<size_t>(dst)], nullptr);
        x.is_statechange = k_sc_change_dead;
        add(trash_end + static_cast<uint64_t>(dst) * 50, ScriptFeed::squad, x, dst, -1, nullptr);
    }
    std::stable_sort(ev.begin(), ev.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.at_ms < b.at_ms; });
    f.length_ms = trash_end + 1000;
    return f;
}

size_t play_scripted_fight(ScriptedFight& f, TestLoader* loader, uint64_t script_ms)
{
    size_t raised = 0;
    while (f.next < f.events.size() && f.events[f.next].at_ms <= script_ms) {
        ScriptEvent& s = f.events[f.next++];
        if (s.feed == ScriptFeed::join) {
            test_loader_raise(loader, "EV_ARCDPS_SQUAD_JOIN", &s.join);
            ++raised;
            continue;
        }
        ArcAgent src{}, dst{};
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
            src.elite = 0;
            fill(dst, s.dst, true);
            p = {nullptr, &src, &dst, nullptr};
        } else {
            if (s.src >= 0)
                fill(src, s.src, false);
            if (s.dst >= 0)
                fill(dst, s.dst, false);
            p = {&s.ev, s.src >= 0 ? &src : nullptr, s.dst >= 0 ? &dst : nullptr, s.skill_name};
        }
        test_loader_raise(loader, "EV_ARCDPS_COMBATEVENT_SQUAD_RAW", &p);
        // The local player's own events also arrive on the local feed, with its damage negative.
        if (s.has_event && s.src == 0 && s.ev.is_statechange == 0) {
            ArcCombatEvent local = s.ev;
            if (local.buff == 0)
                local.value = -local.value;
            else
                local.buff_dmg = -local.buff_dmg;
            ArcCombatPayload lp{&local, p.src, p.dst, s.skill_name};
            test_loader_raise(loader, "EV_ARCDPS_COMBATEVENT_LOCAL_RAW", &lp);
        }
        ++raised;
    }
    return raised;
}
