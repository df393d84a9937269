#include "feed/forward_stream.h"

#include "feed/live_engine.h"
#include "platform/clock.h"
#include "platform/memory.h"

std::mutex g_stream_lock;
uint8_t* g_stream_write_buffer = nullptr;
uint8_t* g_stream_send_buffer = nullptr;
size_t g_stream_length = 0;
std::atomic<int32_t> g_stream_running{0};
std::atomic<int32_t> g_tracked_agent_count{0};
platform::Thread* g_sender_thread = nullptr;

bool allocate_stream_buffers()
{
    g_stream_write_buffer = static_cast<uint8_t*>(platform::alloc_pages(k_stream_buffer_size));
    g_stream_send_buffer = static_cast<uint8_t*>(platform::alloc_pages(k_stream_buffer_size));
    g_stream_length = 0;
    return g_stream_write_buffer && g_stream_send_buffer;
}

void free_stream_buffers()
{
    platform::free_pages(g_stream_write_buffer, k_stream_buffer_size);
    platform::free_pages(g_stream_send_buffer, k_stream_buffer_size);
    g_stream_write_buffer = nullptr;
    g_stream_send_buffer = nullptr;
    g_stream_length = 0;
}

void reset_agent_slots() { g_tracked_agent_count = 0; }

void encode_agent_record(const ArcAgent* src, const ArcAgent* dst)
{
    if (!src)
        return;
    if (src->elite == 0 && src->prof != 0 && dst)
        g_tracked_agent_count.store(1);
    const uint8_t kind = 'A';
    ingest_record(&kind, 1, platform::tick_ms64());
}

void encode_combat_event(const ArcCombatEvent*, const ArcAgent*, const ArcAgent*, const char*)
{
    const uint8_t kind = 'E';
    ingest_record(&kind, 1, platform::tick_ms64());
}

void run_forward_sender(void*)
{
    while (g_stream_running.load()) {
        platform::sleep_ms(20);
        std::lock_guard<std::mutex> lock(g_stream_lock);
        g_stream_length = 0;
    }
}
