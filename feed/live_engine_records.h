// [SECTION] Byte reads
// [SECTION] Record fields
//
// The forward records as the engine reads them: every field by its byte offset (little-endian),
// every read bounded by the record's length. A record shorter than its kind's fixed part is not
// read at all; a name whose length byte runs past the end is cut at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// [SECTION] Byte reads ------------------------------------------------------------------------------

template <class T>
inline T read_le(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v); // both builds run on little-endian x86-64
    return v;
}

constexpr size_t k_agent_record_min = 34;
constexpr size_t k_combat_record_size = 81;
constexpr size_t k_npc_name_record_min = 14;
constexpr size_t k_skill_name_record_min = 6;

// [SECTION] Record fields ---------------------------------------------------------------------------

struct AgentFields {
    uint64_t source_id;
    uint32_t source_prof;
    uint32_t source_elite;
    uint16_t source_team;
    uint8_t has_destination;
    uint32_t dest_prof;
    uint32_t dest_elite;
    uint32_t dest_self;
    uint16_t dest_team;
    std::string_view character;
    std::string_view account;
};

// The combat event inside an 'E' record, with the destination's prof and elite behind it.
struct CombatFields {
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
    uint32_t pad;        // stack id of the buff state changes
    uint32_t src_prof;
    uint32_t src_elite;
    uint32_t dst_prof;   // species for non-players
    uint32_t dst_elite;  // 0xFFFFFFFF for non-players
};

struct NpcNameFields {
    uint64_t agent;
    uint32_t species;
    std::string_view name;
};

struct SkillNameFields {
    uint32_t skill_id;
    std::string_view name;
};

// Each returns false for a record of another kind or one shorter than its fixed part.
bool read_agent_record(const uint8_t* r, size_t length, AgentFields* out);
bool read_combat_record(const uint8_t* r, size_t length, CombatFields* out);
bool read_npc_name_record(const uint8_t* r, size_t length, NpcNameFields* out);
bool read_skill_name_record(const uint8_t* r, size_t length, SkillNameFields* out);
