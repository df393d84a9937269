// The forward stream: records for the companion program and the live engine, the two stream buffers
// and the sender thread. (Start-up subset.)
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "feed/arc_types.h"
#include "platform/thread.h"

constexpr size_t k_stream_buffer_size = 1048576;

extern std::mutex g_stream_lock;
extern uint8_t* g_stream_write_buffer;
extern uint8_t* g_stream_send_buffer;
extern size_t g_stream_length;
extern std::atomic<int32_t> g_stream_running;
extern std::atomic<int32_t> g_tracked_agent_count;
extern platform::Thread* g_sender_thread;

// Load: both buffers (false when either cannot be had), and the agent slots cleared.
bool allocate_stream_buffers();
void free_stream_buffers();
void reset_agent_slots();

void encode_agent_record(const ArcAgent* src, const ArcAgent* dst);
void encode_combat_event(const ArcCombatEvent* ev, const ArcAgent* src, const ArcAgent* dst, const char* skill_name);

void run_forward_sender(void* arg);
