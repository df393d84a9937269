// [SECTION] Stream state
// [SECTION] Load and unload
// [SECTION] Encoders
// [SECTION] Sender
//
// The forward stream: the two 1 MiB stream buffers that the encoders fill on the event threads and
// the sender thread ships as UDP datagrams to the companion program, the sets that keep name records
// from repeating, and the 64 agent slots that the sender re-sends every 2 s. Everything except the
// running flag, the tracked-agent count and the port is guarded by g_stream_lock. The encoders hand
// every record to the live engine only after releasing the lock (the engine has its own).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "feed/arc_types.h"
#include "feed/forward_records.h"
#include "platform/thread.h"

// [SECTION] Stream state ------------------------------------------------------------------------------

constexpr size_t k_stream_buffer_size = 1048576;
constexpr size_t k_agent_slot_count = 64;
constexpr size_t k_agent_slot_bytes = 600;
constexpr size_t k_sent_skill_slots = 4096;
constexpr uint32_t k_sent_skill_cap = 2048;
constexpr uint32_t k_sent_npc_cap = 512;
constexpr uint16_t k_forward_default_port = 47322;

struct AgentSlot {
    uint64_t agent_id;
    uint8_t record[k_agent_slot_bytes]; // the agent's last 'A' record
    uint16_t length;
    uint8_t used;
};

extern std::mutex g_stream_lock;
extern uint8_t* g_stream_write_buffer;
extern uint8_t* g_stream_send_buffer;
extern size_t g_stream_length;
extern uint32_t g_encoded_event_count;  // combat records made, appended or dropped
extern uint32_t g_dropped_record_count; // records of any kind that found no room
extern uint32_t g_sent_skill_ids[k_sent_skill_slots]; // open addressing, 0 = empty
extern uint32_t g_sent_skill_count;
extern uint64_t g_sent_npc_ids[k_sent_npc_cap];
extern uint32_t g_sent_npc_count;
extern AgentSlot g_agent_slots[k_agent_slot_count];

extern std::atomic<int32_t> g_stream_running;
extern std::atomic<int32_t> g_tracked_agent_count; // used slots; read without the lock
extern platform::Thread* g_sender_thread;
// The sender's pause between passes; woken by unload, after g_stream_running is cleared.
extern platform::Wakeup g_sender_wakeup;
// Destination port on 127.0.0.1, read when the sender thread starts. Tests point it at their own
// receiver.
extern std::atomic<uint16_t> g_forward_port;

// [SECTION] Load and unload ---------------------------------------------------------------------------

// Both buffers or neither (false then): with none, every record counts as dropped.
bool allocate_stream_buffers();
void free_stream_buffers();
void reset_agent_slots();

// Under g_stream_lock: copies a whole record to the end of the write buffer, or counts it dropped.
void append_stream_record_locked(const uint8_t* record, size_t length);
// Under g_stream_lock: the sender's two resets of the sent-name sets.
void reset_sent_npc_ids_locked();
void reset_sent_skill_ids_locked();

// [SECTION] Encoders ----------------------------------------------------------------------------------
// Event threads, several at once. Nothing is reported; a record without room is counted and still
// reaches the live engine.

// One 'A' record; the agent slots follow add and remove notifications. Null source: nothing.
void encode_agent_record(const ArcAgent* src, const ArcAgent* dst);
// Up to three records, in this order: 'S' for a skill not sent since the last reset, 'N' for a named
// NPC not sent since the last reset, then 'E'.
void encode_combat_event(const ArcCombatEvent* ev, const ArcAgent* src, const ArcAgent* dst, const char* skill_name);
// Where both encoders hand every record they make, appended or dropped, once the stream lock is
// released: `ingest_record` of the live engine. Tests put a recorder here to see the hand-off order.
using RecordIngest = void (*)(const uint8_t* record, size_t length, uint64_t tick_ms);
extern RecordIngest g_record_ingest;

// [SECTION] Sender ------------------------------------------------------------------------------------

// The sender thread's timers and datagram counter. Times are 32-bit ticks; every interval is the
// unsigned difference, so the tick's wrap does no harm.
struct ForwardSenderState {
    uint32_t last_heartbeat_ms = 0; // 0: the first pass sends the heartbeat at once
    uint32_t last_npc_reset_ms = 0;
    uint32_t last_skill_reset_ms = 0;
    uint32_t datagram_counter = 0;
};
constexpr uint32_t k_sender_pass_ms = 20;
constexpr uint32_t k_heartbeat_interval_ms = 2000;
constexpr uint32_t k_npc_reset_interval_ms = 8000;
constexpr uint32_t k_skill_reset_interval_ms = 20000;

void start_forward_sender_state(ForwardSenderState& state, uint32_t now_ms);

struct ForwardBatch {
    const uint8_t* data; // the send buffer; untouched by others until the next take
    size_t length;
};
// One pass under g_stream_lock: heartbeat and slot re-sends when due, the name-set resets when due,
// then the buffer swap. Returns what was written since the last pass.
ForwardBatch take_forward_batch(ForwardSenderState& state, uint32_t now_ms);

using DatagramSink = void (*)(void* context, const uint8_t* datagram, size_t size);
// Cuts a batch into datagrams of whole records and hands each one with at least one record to the
// sink. Every datagram begun advances the counter. A byte that starts no known record, or a record
// that runs past the batch, ends the batch; what came before it is still delivered. Returns the
// bytes of the batch that went into datagrams. No allocation.
size_t pack_forward_batch(const uint8_t* batch, size_t length, uint32_t& counter, DatagramSink sink, void* context);

// The thread procedure: every 20 ms one take and its datagrams to 127.0.0.1:g_forward_port, until
// g_stream_running is cleared (at once when g_sender_wakeup is woken as well).
void run_forward_sender(void* arg);
// Called on the sender thread in every pass once it has read the clock (`taken` false) and again
// after its take, before its datagrams go out (true); null: not called. A host that stamps the
// datagrams with its own frames' times holds the passes here to test how long it waits for them.
using SenderPassHook = void (*)(bool taken);
extern SenderPassHook g_sender_pass_hook;
