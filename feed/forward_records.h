// [SECTION] Kinds and lengths
// [SECTION] Record heads
// [SECTION] Datagram
// [SECTION] Record length from the bytes
// [SECTION] Builders
//
// The byte records of the forward stream. The companion program reads exactly these layouts, and the
// live engine takes them as its only input: packed, little-endian, one ASCII kind byte first, texts
// as a length byte and at most 255 raw bytes without terminator. A record's length follows from its
// kind and its own length bytes alone; there is no other framing.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "feed/arc_types.h"

static_assert(std::endian::native == std::endian::little, "records are written in native byte order");

// [SECTION] Kinds and lengths -------------------------------------------------------------------------

constexpr uint8_t k_record_agent = 'A';
constexpr uint8_t k_record_combat = 'E';
constexpr uint8_t k_record_heartbeat = 'H';
constexpr uint8_t k_record_npc_name = 'N';
constexpr uint8_t k_record_skill_name = 'S';

constexpr size_t k_record_name_max = 255;
constexpr size_t k_agent_record_fixed = 36; // plus both names
constexpr size_t k_agent_record_max = k_agent_record_fixed + 2 * k_record_name_max; // 546
constexpr size_t k_combat_record_length = 81;
constexpr size_t k_heartbeat_record_length = 11;
constexpr size_t k_npc_name_record_fixed = 14;
constexpr size_t k_npc_name_record_max = k_npc_name_record_fixed + k_record_name_max; // 269
constexpr size_t k_skill_name_record_fixed = 6;
constexpr size_t k_skill_name_record_max = k_skill_name_record_fixed + k_record_name_max; // 261
constexpr size_t k_forward_record_max = k_agent_record_max;

// What the heartbeat announces as the add-on's version.
constexpr uint8_t k_heartbeat_major = 2;
constexpr uint8_t k_heartbeat_minor = 29;

// [SECTION] Record heads ------------------------------------------------------------------------------

#pragma pack(push, 1)
// 'A'. Followed by the source name, then a length byte and the destination name. The destination's
// own agent id (the instance id of a join) is not carried.
struct AgentRecord {
    uint8_t kind;
    uint64_t src_id;
    uint32_t src_prof;  // notification: non-zero added, 0 removed
    uint32_t src_elite; // 0 for add and remove notifications
    uint16_t src_team;
    uint8_t has_dst;
    uint32_t dst_prof;
    uint32_t dst_elite;
    uint32_t dst_self;
    uint16_t dst_team; // subgroup
    uint8_t src_name_length;
};

// 'E': the combat event byte for byte, then what the two agents say about themselves.
struct CombatRecord {
    uint8_t kind;
    ArcCombatEvent ev;
    uint32_t src_prof;
    uint32_t src_elite;
    uint32_t dst_prof;  // species id for non-players
    uint32_t dst_elite; // k_arc_non_player for non-players
};

// 'H', written only by the sender.
struct HeartbeatRecord {
    uint8_t kind;
    uint8_t major;
    uint8_t minor;
    uint32_t encoded_events;
    uint32_t dropped_records;
};

// 'N'. Followed by the name.
struct NpcNameRecord {
    uint8_t kind;
    uint64_t npc_id;
    uint32_t species;
    uint8_t name_length;
};

// 'S'. Followed by the name.
struct SkillNameRecord {
    uint8_t kind;
    uint32_t skill_id;
    uint8_t name_length;
};
#pragma pack(pop)

static_assert(sizeof(AgentRecord) == 35 && offsetof(AgentRecord, has_dst) == 19 && offsetof(AgentRecord, dst_team) == 32);
static_assert(sizeof(CombatRecord) == k_combat_record_length && offsetof(CombatRecord, src_prof) == 65);
static_assert(sizeof(HeartbeatRecord) == k_heartbeat_record_length);
static_assert(sizeof(NpcNameRecord) == k_npc_name_record_fixed);
static_assert(sizeof(SkillNameRecord) == k_skill_name_record_fixed);

// [SECTION] Datagram ----------------------------------------------------------------------------------

constexpr uint8_t k_datagram_version = 1;
constexpr size_t k_datagram_header_length = 9;
// Records are added while the datagram is shorter than this, so the last one may carry it past.
constexpr size_t k_datagram_soft_limit = 1200;
constexpr size_t k_datagram_max = k_datagram_soft_limit - 1 + k_forward_record_max; // 1745

#pragma pack(push, 1)
struct ForwardDatagram {
    char magic[4]; // "VEZO", no terminator
    uint8_t version;
    uint32_t counter;
    uint8_t records[k_datagram_max - k_datagram_header_length];
};
#pragma pack(pop)
static_assert(sizeof(ForwardDatagram) == k_datagram_max && offsetof(ForwardDatagram, records) == 9);

inline void write_datagram_header(ForwardDatagram& d, uint32_t counter)
{
    std::memcpy(d.magic, "VEZO", 4);
    d.version = k_datagram_version;
    d.counter = counter;
}

// [SECTION] Record length from the bytes --------------------------------------------------------------

// The total length of the record that starts at p, reading only the `available` bytes there. 0 when
// the first byte starts no known kind or the length bytes themselves lie beyond `available` (a record
// cut inside its head). The result may exceed `available`: a record whose tail is cut.
inline size_t forward_record_length(const uint8_t* p, size_t available)
{
    if (available == 0)
        return 0;
    switch (p[0]) {
    case k_record_combat:
        return k_combat_record_length;
    case k_record_heartbeat:
        return k_heartbeat_record_length;
    case k_record_npc_name:
        return available > 13 ? k_npc_name_record_fixed + p[13] : 0;
    case k_record_skill_name:
        return available > 5 ? k_skill_name_record_fixed + p[5] : 0;
    case k_record_agent: {
        if (available <= 34)
            return 0;
        const size_t l1 = p[34];
        if (available <= 35 + l1)
            return 0;
        return k_agent_record_fixed + l1 + p[35 + l1];
    }
    default:
        return 0;
    }
}

// [SECTION] Builders ----------------------------------------------------------------------------------
// Each writes one whole record to `out` (room for the kind's maximum) and returns its length.

// Length of a NUL-terminated text cut to what a record carries; null counts as empty.
inline size_t record_name_length(const char* text)
{
    size_t n = 0;
    if (text)
        while (n < k_record_name_max && text[n] != 0)
            ++n;
    return n;
}

inline size_t put_record_name(uint8_t* out, const char* text)
{
    const size_t n = record_name_length(text);
    out[0] = static_cast<uint8_t>(n);
    if (n)
        std::memcpy(out + 1, text, n);
    return 1 + n;
}

inline size_t build_agent_record(uint8_t* out, const ArcAgent& src, const ArcAgent* dst)
{
    AgentRecord head{};
    head.kind = k_record_agent;
    head.src_id = src.id;
    head.src_prof = src.prof;
    head.src_elite = src.elite;
    head.src_team = src.team;
    if (dst) {
        head.has_dst = 1;
        head.dst_prof = dst->prof;
        head.dst_elite = dst->elite;
        head.dst_self = dst->self;
        head.dst_team = dst->team;
    }
    const size_t l1 = record_name_length(src.name);
    head.src_name_length = static_cast<uint8_t>(l1);
    std::memcpy(out, &head, sizeof head);
    if (l1)
        std::memcpy(out + sizeof head, src.name, l1);
    size_t n = sizeof head + l1;
    n += put_record_name(out + n, dst ? dst->name : nullptr);
    return n;
}

inline size_t build_combat_record(uint8_t* out, const ArcCombatEvent& ev, const ArcAgent* src, const ArcAgent* dst)
{
    CombatRecord r{};
    r.kind = k_record_combat;
    r.ev = ev;
    if (src) {
        r.src_prof = src->prof;
        r.src_elite = src->elite;
    }
    if (dst) {
        r.dst_prof = dst->prof;
        r.dst_elite = dst->elite;
    }
    std::memcpy(out, &r, sizeof r);
    return sizeof r;
}

inline size_t build_heartbeat_record(uint8_t* out, uint32_t encoded_events, uint32_t dropped_records)
{
    const HeartbeatRecord r{k_record_heartbeat, k_heartbeat_major, k_heartbeat_minor, encoded_events, dropped_records};
    std::memcpy(out, &r, sizeof r);
    return sizeof r;
}

inline size_t build_npc_name_record(uint8_t* out, uint64_t npc_id, uint32_t species, const char* name)
{
    NpcNameRecord head{k_record_npc_name, npc_id, species, 0};
    std::memcpy(out, &head, sizeof head - 1);
    return sizeof head - 1 + put_record_name(out + sizeof head - 1, name);
}

inline size_t build_skill_name_record(uint8_t* out, uint32_t skill_id, const char* name)
{
    SkillNameRecord head{k_record_skill_name, skill_id, 0};
    std::memcpy(out, &head, sizeof head - 1);
    return sizeof head - 1 + put_record_name(out + sizeof head - 1, name);
}
