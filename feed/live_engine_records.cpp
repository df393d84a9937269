// [SECTION] Names
// [SECTION] Records
#include "feed/live_engine_records.h"

// [SECTION] Names -----------------------------------------------------------------------------------

namespace {

// The name whose length byte sits at len_at; empty when the byte itself is past the end, cut at the
// record's end. Returns the offset just behind the name as declared (it may lie past the end).
size_t read_name(const uint8_t* r, size_t length, size_t len_at, std::string_view* name)
{
    if (len_at >= length) {
        *name = {};
        return len_at + 1;
    }
    const size_t declared = r[len_at];
    // len_at is below length here, so begin is at most length and the subtraction below cannot
    // wrap. A length byte that is the record's last byte leaves 0 bytes, hence an empty name.
    const size_t begin = len_at + 1;
    const size_t avail = length - begin;
    *name = std::string_view(reinterpret_cast<const char*>(r + begin), declared < avail ? declared : avail);
    // Built from the declared length, not the cut one: a length of 5 at offset 34 in a 38-byte
    // record gives a 3-byte name but returns 40, which tells the caller that nothing follows.
    return begin + declared;
}

} // namespace

// [SECTION] Records ---------------------------------------------------------------------------------

bool read_agent_record(const uint8_t* r, size_t length, AgentFields* out)
{
    // The null and length tests come first so that r[0] may be read; on false, out is left
    // untouched. The minimum covers the fixed fields up to offset 33 but not the length byte at
    // 34, so a 34-byte record passes with both names empty.
    if (!r || length < k_agent_record_min || r[0] != 'A')
        return false;
    out->source_id = read_le<uint64_t>(r + 1);
    out->source_prof = read_le<uint32_t>(r + 9);
    out->source_elite = read_le<uint32_t>(r + 13);
    out->source_team = read_le<uint16_t>(r + 17);
    out->has_destination = r[19];
    out->dest_prof = read_le<uint32_t>(r + 20);
    out->dest_elite = read_le<uint32_t>(r + 24);
    out->dest_self = read_le<uint32_t>(r + 28);
    out->dest_team = read_le<uint16_t>(r + 32);
    // Both names are views into r, so the record's bytes must outlive every use of them.
    const size_t after = read_name(r, length, 34, &out->character);
    if (after >= length)
        out->account = {};
    else
        read_name(r, length, after, &out->account);
    return true;
}

bool read_combat_record(const uint8_t* r, size_t length, CombatFields* out)
{
    // The last field takes 4 bytes from offset 77, which makes 81 the shortest length; bytes
    // beyond that are ignored.
    if (!r || length < k_combat_record_size || r[0] != 'E')
        return false;
    out->time = read_le<uint64_t>(r + 1);
    out->src_agent = read_le<uint64_t>(r + 9);
    out->dst_agent = read_le<uint64_t>(r + 17);
    out->value = read_le<int32_t>(r + 25);
    out->buff_dmg = read_le<int32_t>(r + 29);
    out->overstack_value = read_le<uint32_t>(r + 33);
    out->skillid = read_le<uint32_t>(r + 37);
    out->src_instid = read_le<uint16_t>(r + 41);
    out->dst_instid = read_le<uint16_t>(r + 43);
    out->src_master_instid = read_le<uint16_t>(r + 45);
    out->dst_master_instid = read_le<uint16_t>(r + 47);
    out->iff = r[49];
    out->buff = r[50];
    out->result = r[51];
    out->is_activation = r[52];
    out->is_buffremove = r[53];
    out->is_ninety = r[54];
    out->is_fifty = r[55];
    out->is_moving = r[56];
    out->is_statechange = r[57];
    out->is_flanking = r[58];
    out->is_shields = r[59];
    out->is_offcycle = r[60];
    out->pad = read_le<uint32_t>(r + 61);
    out->src_prof = read_le<uint32_t>(r + 65);
    out->src_elite = read_le<uint32_t>(r + 69);
    out->dst_prof = read_le<uint32_t>(r + 73);
    out->dst_elite = read_le<uint32_t>(r + 77);
    return true;
}

bool read_npc_name_record(const uint8_t* r, size_t length, NpcNameFields* out)
{
    // The minimum of 14 includes the length byte at 13, so read_name finds one even in the
    // shortest record.
    if (!r || length < k_npc_name_record_min || r[0] != 'N')
        return false;
    out->agent = read_le<uint64_t>(r + 1);
    out->species = read_le<uint32_t>(r + 9);
    read_name(r, length, 13, &out->name);
    return true;
}

bool read_skill_name_record(const uint8_t* r, size_t length, SkillNameFields* out)
{
    if (!r || length < k_skill_name_record_min || r[0] != 'S')
        return false;
    out->skill_id = read_le<uint32_t>(r + 1);
    // The name is a view into r, empty when the length byte is 0 or the record ends at 6 bytes.
    read_name(r, length, 5, &out->name);
    return true;
}
