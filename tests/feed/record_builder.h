// Forward records built byte by byte, and a fixture that feeds them to a fresh live engine with a
// tick the test moves by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "feed/live_engine.h"

using Bytes = std::vector<uint8_t>;

template <class T>
inline void put_le(Bytes& b, size_t at, T v)
{
    if (b.size() < at + sizeof v)
        b.resize(at + sizeof v);
    std::memcpy(b.data() + at, &v, sizeof v);
}

inline void put_name(Bytes& b, const std::string& s)
{
    const size_t n = s.size() > 255 ? 255 : s.size();
    b.push_back(uint8_t(n));
    b.insert(b.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// 'A': source id, prof, elite, team; destination flag, prof, elite, self, team; two names.
struct AgentRecordFields {
    uint64_t id = 0;
    uint32_t prof = 0;
    uint32_t elite = 0;
    uint16_t team = 0;
    bool destination = false;
    uint32_t dest_prof = 0;
    uint32_t dest_elite = 0;
    uint32_t dest_self = 0;
    uint16_t dest_team = 0;
    std::string name;
    std::string account;
};

inline Bytes agent_record(const AgentRecordFields& s)
{
    Bytes b(34, 0);
    b[0] = 'A';
    put_le<uint64_t>(b, 1, s.id);
    put_le<uint32_t>(b, 9, s.prof);
    put_le<uint32_t>(b, 13, s.elite);
    put_le<uint16_t>(b, 17, s.team);
    b[19] = s.destination ? 1 : 0;
    if (s.destination) {
        put_le<uint32_t>(b, 20, s.dest_prof);
        put_le<uint32_t>(b, 24, s.dest_elite);
        put_le<uint32_t>(b, 28, s.dest_self);
        put_le<uint16_t>(b, 32, s.dest_team);
    }
    put_name(b, s.name);
    put_name(b, s.destination ? s.account : std::string());
    return b;
}

// A squad member added (the join event's form).
inline Bytes squad_add(uint64_t id, const std::string& name = "Player", const std::string& account = ":Acc.1234",
                       uint16_t subgroup = 1, bool self = false, uint32_t prof = 4, uint32_t elite = 55)
{
    AgentRecordFields s;
    s.id = id;
    s.prof = 1;
    s.destination = true;
    s.dest_prof = prof;
    s.dest_elite = elite;
    s.dest_self = self ? 1 : 0;
    s.dest_team = subgroup;
    s.name = name;
    s.account = account;
    return agent_record(s);
}

inline Bytes squad_remove(uint64_t id)
{
    AgentRecordFields s;
    s.id = id;
    s.destination = true;
    return agent_record(s);
}

inline Bytes npc_name_record(uint64_t id, uint32_t species, const std::string& name)
{
    Bytes b(13, 0);
    b[0] = 'N';
    put_le<uint64_t>(b, 1, id);
    put_le<uint32_t>(b, 9, species);
    put_name(b, name);
    return b;
}

inline Bytes skill_name_record(uint32_t id, const std::string& name)
{
    Bytes b(5, 0);
    b[0] = 'S';
    put_le<uint32_t>(b, 1, id);
    put_name(b, name);
    return b;
}

constexpr uint32_t k_npc_elite = 0xFFFFFFFFu;

// 'E': the combat event at its record offsets, then the two agents' prof and elite.
struct Combat {
    uint64_t time = 0, src = 0, dst = 0;
    int32_t value = 0, buff_dmg = 0;
    uint32_t overstack = 0, skill = 0;
    uint16_t src_instid = 0, dst_instid = 0, src_master = 0, dst_master = 0;
    uint8_t iff = 0, buff = 0, result = 0, activation = 0, buffremove = 0, ninety = 0, fifty = 0, moving = 0,
            statechange = 0, flanking = 0, shields = 0, offcycle = 0;
    uint32_t pad = 0;
    uint32_t src_prof = 0, src_elite = 0, dst_prof = 0, dst_elite = 0;

    Combat& at(uint64_t t) { time = t; return *this; }
    Combat& from(uint64_t a) { src = a; return *this; }
    Combat& from_pet(uint64_t a, uint16_t master) { src = a; src_master = master; return *this; }
    Combat& inst(uint16_t i) { src_instid = i; return *this; }
    Combat& to_npc(uint64_t a, uint32_t species = 15438) { dst = a; dst_prof = species; dst_elite = k_npc_elite; return *this; }
    Combat& to_player(uint64_t a) { dst = a; dst_prof = 4; dst_elite = 55; return *this; }
    Combat& val(int32_t v) { value = v; return *this; }
    Combat& tick_dmg(int32_t v, uint32_t b = 736) { buff = 1; buff_dmg = v; value = 0; skill = b; return *this; }
    Combat& barrier(uint32_t v) { overstack = v; return *this; }
    Combat& sk(uint32_t s) { skill = s; return *this; }
    Combat& res(uint8_t r) { result = r; return *this; }
    Combat& state(uint8_t s) { statechange = s; return *this; }
    Combat& act(uint8_t a) { activation = a; return *this; }
    // An application of the buff on the agent for the duration (the source set with from).
    Combat& applies(uint32_t b, uint64_t target, int32_t duration) { buff = 1; skill = b; dst = target; value = duration; return *this; }

    Bytes bytes() const
    {
        Bytes b(81, 0);
        b[0] = 'E';
        put_le<uint64_t>(b, 1, time);
        put_le<uint64_t>(b, 9, src);
        put_le<uint64_t>(b, 17, dst);
        put_le<int32_t>(b, 25, value);
        put_le<int32_t>(b, 29, buff_dmg);
        put_le<uint32_t>(b, 33, overstack);
        put_le<uint32_t>(b, 37, skill);
        put_le<uint16_t>(b, 41, src_instid);
        put_le<uint16_t>(b, 43, dst_instid);
        put_le<uint16_t>(b, 45, src_master);
        put_le<uint16_t>(b, 47, dst_master);
        b[49] = iff;
        b[50] = buff;
        b[51] = result;
        b[52] = activation;
        b[53] = buffremove;
        b[54] = ninety;
        b[55] = fifty;
        b[56] = moving;
        b[57] = statechange;
        b[58] = flanking;
        b[59] = shields;
        b[60] = offcycle;
        put_le<uint32_t>(b, 61, pad);
        put_le<uint32_t>(b, 65, src_prof);
        put_le<uint32_t>(b, 69, src_elite);
        put_le<uint32_t>(b, 73, dst_prof);
        put_le<uint32_t>(b, 77, dst_elite);
        return b;
    }
};

constexpr uint64_t k_p1 = 1001, k_p2 = 1002, k_p3 = 1003;
constexpr uint64_t k_boss = 5001, k_add = 5002;
constexpr uint32_t k_boss_species = 15438, k_add_species = 777;
constexpr uint32_t k_bleeding = 736, k_weakness = 742;

// The agent's row, or a failure and a zeroed row.
template <class Row>
const Row& row_of(const AgentTable<Row>& table, uint64_t agent)
{
    if (const Row* r = find_agent_row(table, agent))
        return *r;
    ADD_FAILURE() << "no row for agent " << agent;
    static const Row none{};
    return none;
}

// A fresh engine per test; the tick starts at 1,000,000 ms and moves only when the test says so.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        destroy_live_engine();
        create_live_engine();
    }
    void TearDown() override { destroy_live_engine(); }

    LiveEngine& engine() { return *g_live_engine; }
    void feed(const Bytes& b) { ingest_record(b.data(), b.size(), tick); }
    void feed(const Combat& c) { feed(c.bytes()); }
    void advance(uint64_t ms) { tick += ms; }

    // A strike of the player on the NPC at event time t.
    void strike(uint64_t t, uint64_t player, int32_t value, uint64_t npc = k_boss, uint32_t species = k_boss_species,
                uint32_t skill = 100)
    {
        feed(Combat().at(t).from(player).to_npc(npc, species).val(value).sk(skill));
    }
    // A whole fight from t0 to t1 (event time), the tick moving along with it.
    void fight(uint64_t t0, uint64_t t1, uint64_t player = k_p1, uint64_t npc = k_boss, uint32_t species = k_boss_species)
    {
        strike(t0, player, 100, npc, species);
        advance(t1 - t0);
        strike(t1, player, 100, npc, species);
    }
    // Ends the running fight through the idle timeout with a record that changes nothing.
    void idle_out(uint64_t ms = 8001)
    {
        advance(ms);
        feed(skill_name_record(1, "x"));
    }

    const FightRecord* running() { return engine().current_fight.get(); }
    size_t history_size() { return engine().fight_history.size(); }
    const FightRecord& history(size_t i) { return *engine().fight_history.at(i); }

    uint64_t tick = 1000000;
};
