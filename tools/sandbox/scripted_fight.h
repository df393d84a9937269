// The sandbox's built-in fight: a squad of ten in two subgroups against a boss (with a split phase,
// boons, conditions, cleanses, strips, a down and a death), then trash adds, as the combat add-on
// would publish it on the loader's event bus.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "feed/arc_types.h"

struct TestLoader;

enum class ScriptFeed : uint8_t { squad, local, join };

struct ScriptEvent {
    uint64_t at_ms;  // script time
    ScriptFeed feed;
    bool has_event;  // false: an agent notification (null combat event)
    ArcCombatEvent ev;
    int src;         // agent index, -1 none
    int dst;         // agent index, -1 none
    const char* skill_name;
    ArcAgentUpdate join;
};

struct ScriptAgent {
    std::string name;      // character or NPC name
    std::string account;   // players only
    uint64_t id;
    uint16_t instance_id;
    uint32_t prof;         // profession, or species for NPCs
    uint32_t elite;        // elite specialisation, or 0xFFFFFFFF for NPCs
    uint32_t self;
    uint16_t subgroup;
};

struct ScriptedFight {
    std::vector<ScriptAgent> agents;
    std::vector<ScriptEvent> events; // sorted by at_ms
    uint64_t arc_time_base = 0;      // arcdps clock at script time 0
    uint64_t length_ms = 0;
    size_t next = 0;
};

ScriptedFight make_scripted_fight(uint32_t seed = 20261215u);
// Raises every event due by `script_ms` through the loader; returns how many were raised.
size_t play_scripted_fight(ScriptedFight& fight, TestLoader* loader, uint64_t script_ms);
