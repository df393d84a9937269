// The combat add-on's payloads as they arrive on the loader's event bus. Declared from their byte
// layouts; the loader owns them and they are valid only during the callback.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The 64-byte combat event, copied whole into the forward combat record.
struct ArcCombatEvent {
    uint64_t time;
    uint64_t src_agent;
    uint64_t dst_agent;
    int32_t value;
    int32_t buff_dmg;
    uint32_t overstack_value;
    uint32_t skillid;
    uint16_t src_instid;
    uint16_t dst_instid;
    uint16_t src_master_instid;
    uint16_t dst_master_instid;
    uint8_t iff;
    uint8_t buff;
    uint8_t result;
    uint8_t is_activation;
    uint8_t is_buffremove;
    uint8_t is_ninety;
    uint8_t is_fifty;
    uint8_t is_moving;
    uint8_t is_statechange;
    uint8_t is_flanking;
    uint8_t is_shields;
    uint8_t is_offcycle;
    uint8_t pad61;
    uint8_t pad62;
    uint8_t pad63;
    uint8_t pad64;
};
#pragma pack(pop)

// The short agent record of the combat feed. An elite of k_arc_non_player marks an NPC or gadget,
// whose prof is then its species id.
struct ArcAgent {
    const char* name;
    uint64_t id;
    uint32_t prof;
    uint32_t elite;
    uint32_t self;
    uint16_t team;
};

constexpr uint32_t k_arc_non_player = 0xFFFFFFFFu;

// Payload of both combat events. Further members of the loader's record are not read.
struct ArcCombatPayload {
    const ArcCombatEvent* ev;
    const ArcAgent* src;
    const ArcAgent* dst;
    const char* skill_name;
};

// Payload of the two join events.
struct ArcAgentUpdate {
    char account[64];
    char character[64];
    uint64_t id;
    uint64_t instance_id;
    uint32_t added;
    uint32_t target;
    uint32_t self;
    uint32_t prof;
    uint32_t elite;
    uint16_t team;
    uint16_t subgroup;
};

static_assert(sizeof(ArcCombatEvent) == 64);
static_assert(offsetof(ArcCombatEvent, value) == 24);
static_assert(offsetof(ArcCombatEvent, skillid) == 36);
static_assert(offsetof(ArcCombatEvent, src_instid) == 40);
static_assert(offsetof(ArcCombatEvent, src_master_instid) == 44);
static_assert(offsetof(ArcCombatEvent, iff) == 48);
static_assert(offsetof(ArcCombatEvent, result) == 50);
static_assert(offsetof(ArcCombatEvent, is_statechange) == 56);
static_assert(offsetof(ArcCombatEvent, is_offcycle) == 59);
static_assert(offsetof(ArcCombatEvent, pad61) == 60);
static_assert(sizeof(ArcAgent) == 32);
static_assert(offsetof(ArcAgent, id) == 8);
static_assert(offsetof(ArcAgent, team) == 28);
static_assert(sizeof(ArcCombatPayload) == 32);
static_assert(sizeof(ArcAgentUpdate) == 168);
static_assert(offsetof(ArcAgentUpdate, id) == 128);
static_assert(offsetof(ArcAgentUpdate, added) == 144);
static_assert(offsetof(ArcAgentUpdate, prof) == 156);
static_assert(offsetof(ArcAgentUpdate, team) == 164);
static_assert(offsetof(ArcAgentUpdate, subgroup) == 166);
