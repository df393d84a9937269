// [SECTION] Stream state
// [SECTION] Load and unload
// [SECTION] Appending and the sent-name sets
// [SECTION] Agent records
// [SECTION] Combat events
#include "feed/forward_stream.h"

#include <cstring>

#include "core/cjk_glyphs.h"
#include "feed/live_engine.h"
#include "platform/clock.h"
#include "platform/memory.h"

// [SECTION] Stream state ------------------------------------------------------------------------------

std::mutex g_stream_lock;
uint8_t* g_stream_write_buffer = nullptr;
uint8_t* g_stream_send_buffer = nullptr;
size_t g_stream_length = 0;
uint32_t g_encoded_event_count = 0;
uint32_t g_dropped_record_count = 0;
uint32_t g_sent_skill_ids[k_sent_skill_slots] = {};
uint32_t g_sent_skill_count = 0;
uint64_t g_sent_npc_ids[k_sent_npc_cap] = {};
uint32_t g_sent_npc_count = 0;
AgentSlot g_agent_slots[k_agent_slot_count] = {};

std::atomic<int32_t> g_stream_running{0};
std::atomic<int32_t> g_tracked_agent_count{0};
platform::Thread* g_sender_thread = nullptr;
platform::Wakeup g_sender_wakeup;
std::atomic<uint16_t> g_forward_port{k_forward_default_port};
RecordIngest g_record_ingest = ingest_record;

static_assert(k_agent_record_max <= k_agent_slot_bytes);

// [SECTION] Load and unload ---------------------------------------------------------------------------

bool allocate_stream_buffers()
{
    auto* a = static_cast<uint8_t*>(platform::alloc_pages(k_stream_buffer_size));
    auto* b = static_cast<uint8_t*>(platform::alloc_pages(k_stream_buffer_size));
    if (!a || !b) {
        // One buffer alone would be swapped out for a null one and back every 40 ms; with neither,
        // the encoders drop cleanly and the live engine still gets every record.
        if (a)
            platform::free_pages(a, k_stream_buffer_size);
        if (b)
            platform::free_pages(b, k_stream_buffer_size);
        a = b = nullptr;
    }
    std::lock_guard<std::mutex> lock(g_stream_lock);
    g_stream_write_buffer = a;
    g_stream_send_buffer = b;
    g_stream_length = 0;
    return a != nullptr;
}

void free_stream_buffers()
{
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        a = g_stream_write_buffer;
        b = g_stream_send_buffer;
        g_stream_write_buffer = nullptr;
        g_stream_send_buffer = nullptr;
        g_stream_length = 0;
    }
    if (a)
        platform::free_pages(a, k_stream_buffer_size);
    if (b)
        platform::free_pages(b, k_stream_buffer_size);
}

void reset_agent_slots()
{
    std::lock_guard<std::mutex> lock(g_stream_lock);
    std::memset(g_agent_slots, 0, sizeof g_agent_slots);
    g_tracked_agent_count.store(0);
}

// [SECTION] Appending and the sent-name sets ------------------------------------------------------------

void append_stream_record_locked(const uint8_t* record, size_t length)
{
    if (!g_stream_write_buffer || length > k_stream_buffer_size - g_stream_length) {
        ++g_dropped_record_count;
        return;
    }
    std::memcpy(g_stream_write_buffer + g_stream_length, record, length);
    g_stream_length += length;
}

void reset_sent_npc_ids_locked() { g_sent_npc_count = 0; }

void reset_sent_skill_ids_locked()
{
    std::memset(g_sent_skill_ids, 0, sizeof g_sent_skill_ids);
    g_sent_skill_count = 0;
}

// True when the id was not yet in the set and has been stored now. The caller keeps the count below
// half the slots, so an empty slot is always met.
static bool insert_sent_skill_locked(uint32_t skill_id)
{
    uint32_t slot = (skill_id * 2481u) % k_sent_skill_slots; // the product's wrap leaves the low 12 bits alone
    for (;;) {
        if (g_sent_skill_ids[slot] == skill_id)
            return false;
        if (g_sent_skill_ids[slot] == 0) {
            g_sent_skill_ids[slot] = skill_id;
            ++g_sent_skill_count;
            return true;
        }
        slot = (slot + 1) % k_sent_skill_slots;
    }
}

// False when the NPC id is already in the list. A new id is remembered only while there is room, so
// with a full list every new named NPC gets its name record each time until the next reset.
static bool note_sent_npc_locked(uint64_t npc_id)
{
    for (uint32_t i = 0; i < g_sent_npc_count; ++i)
        if (g_sent_npc_ids[i] == npc_id)
            return false;
    if (g_sent_npc_count < k_sent_npc_cap)
        g_sent_npc_ids[g_sent_npc_count++] = npc_id;
    return true;
}

// [SECTION] Agent records -----------------------------------------------------------------------------

static void update_agent_slots_locked(const ArcAgent& src, const ArcAgent* dst, const uint8_t* record, size_t length)
{
    if (src.elite != 0)
        return; // target notifications leave the slots alone
    if (src.prof == 0) {
        for (AgentSlot& s : g_agent_slots)
            if (s.used && s.agent_id == src.id)
                s.used = 0;
        return;
    }
    if (!dst)
        return;
    AgentSlot* chosen = nullptr;
    for (AgentSlot& s : g_agent_slots)
        if (s.used && s.agent_id == src.id) {
            chosen = &s;
            break;
        }
    if (!chosen)
        for (AgentSlot& s : g_agent_slots)
            if (!s.used) {
                chosen = &s;
                break;
            }
    if (!chosen)
        return; // 64 other agents: sent once, not re-sent
    chosen->used = 1;
    chosen->agent_id = src.id;
    std::memcpy(chosen->record, record, length);
    chosen->length = static_cast<uint16_t>(length);
}

void encode_agent_record(const ArcAgent* src, const ArcAgent* dst)
{
    if (!src)
        return;
    uint8_t record[k_agent_record_max];
    const size_t length = build_agent_record(record, *src, dst);

    collect_cjk_glyphs(src->name);
    if (dst)
        collect_cjk_glyphs(dst->name);

    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        append_stream_record_locked(record, length);
        update_agent_slots_locked(*src, dst, record, length);
        int32_t used = 0;
        for (const AgentSlot& s : g_agent_slots)
            used += s.used ? 1 : 0;
        g_tracked_agent_count.store(used);
    }
    g_record_ingest(record, length, platform::tick_ms64());
}

// [SECTION] Combat events -----------------------------------------------------------------------------

void encode_combat_event(const ArcCombatEvent* ev, const ArcAgent* src, const ArcAgent* dst, const char* skill_name)
{
    if (!ev)
        return;
    uint8_t combat[k_combat_record_length];
    build_combat_record(combat, *ev, src, dst);

    uint8_t npc[k_npc_name_record_max];
    size_t npc_length = 0;
    const bool named_npc = dst && dst->elite == k_arc_non_player && dst->name && dst->name[0];

    uint8_t skill[k_skill_name_record_max];
    size_t skill_length = 0;
    {
        // The NPC's "sent" mark and its name record go into the stream under one hold: marked under
        // one hold and appended under a later one, another thread's combat record for the same NPC
        // could reach the stream before the name.
        std::lock_guard<std::mutex> lock(g_stream_lock);
        if (named_npc && note_sent_npc_locked(dst->id))
            npc_length = build_npc_name_record(npc, dst->id, dst->prof, dst->name);
        if (ev->is_statechange == 0 && skill_name && skill_name[0] && ev->skillid != 0 &&
            g_sent_skill_count < k_sent_skill_cap && insert_sent_skill_locked(ev->skillid)) {
            skill_length = build_skill_name_record(skill, ev->skillid, skill_name);
            collect_cjk_glyphs(skill_name); // the one scan under the stream lock (glyph lock nests inside)
            append_stream_record_locked(skill, skill_length);
        }
        if (npc_length)
            append_stream_record_locked(npc, npc_length);
        append_stream_record_locked(combat, k_combat_record_length);
        ++g_encoded_event_count;
    }

    if (npc_length)
        collect_cjk_glyphs(dst->name);
    const uint64_t tick = platform::tick_ms64();
    if (skill_length)
        g_record_ingest(skill, skill_length, tick);
    if (npc_length)
        g_record_ingest(npc, npc_length, tick);
    g_record_ingest(combat, k_combat_record_length, tick);
}
