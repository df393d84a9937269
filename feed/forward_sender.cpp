// [SECTION] Timers and the buffer swap
// [SECTION] Packing
// [SECTION] Thread
//
// The sender is fire-and-forget: nothing is acknowledged, retried or reported. The pass under the
// lock and the packing are separate so that both can be driven without a thread or a socket.
#include <cstring>

#include "feed/forward_stream.h"
#include "platform/clock.h"
#include "platform/udp.h"

// [SECTION] Timers and the buffer swap ----------------------------------------------------------------

void start_forward_sender_state(ForwardSenderState& state, uint32_t now_ms)
{
    state = ForwardSenderState{};
    state.last_npc_reset_ms = now_ms;
    state.last_skill_reset_ms = now_ms;
}

ForwardBatch take_forward_batch(ForwardSenderState& state, uint32_t now_ms)
{
    std::lock_guard<std::mutex> lock(g_stream_lock);
    if (now_ms - state.last_heartbeat_ms >= k_heartbeat_interval_ms) {
        uint8_t heartbeat[k_heartbeat_record_length];
        build_heartbeat_record(heartbeat, g_encoded_event_count, g_dropped_record_count);
        append_stream_record_locked(heartbeat, sizeof heartbeat);
        for (const AgentSlot& s : g_agent_slots)
            if (s.used)
                append_stream_record_locked(s.record, s.length);
        state.last_heartbeat_ms = now_ms;
    }
    if (now_ms - state.last_npc_reset_ms >= k_npc_reset_interval_ms) {
        reset_sent_npc_ids_locked();
        state.last_npc_reset_ms = now_ms;
    }
    if (now_ms - state.last_skill_reset_ms >= k_skill_reset_interval_ms) {
        reset_sent_skill_ids_locked();
        state.last_skill_reset_ms = now_ms;
    }
    uint8_t* taken = g_stream_write_buffer;
    g_stream_write_buffer = g_stream_send_buffer;
    g_stream_send_buffer = taken;
    const ForwardBatch batch{taken, taken ? g_stream_length : 0};
    g_stream_length = 0;
    return batch;
}

// [SECTION] Packing -----------------------------------------------------------------------------------

size_t pack_forward_batch(const uint8_t* batch, size_t length, uint32_t& counter, DatagramSink sink, void* context)
{
    ForwardDatagram datagram;
    size_t p = 0;
    bool batch_ends = false;
    while (p < length && !batch_ends) {
        write_datagram_header(datagram, counter);
        ++counter; // counts every datagram begun, also one that ends up holding nothing
        size_t n = k_datagram_header_length;
        do {
            // Every read stays inside the batch: a head cut short reads as no record at all.
            const size_t record = forward_record_length(batch + p, length - p);
            if (record == 0 || record > length - p) {
                batch_ends = true;
                break;
            }
            std::memcpy(reinterpret_cast<uint8_t*>(&datagram) + n, batch + p, record);
            n += record;
            p += record;
        } while (p < length && n < k_datagram_soft_limit);
        if (n > k_datagram_header_length && sink)
            sink(context, reinterpret_cast<const uint8_t*>(&datagram), n);
    }
    return p;
}

// [SECTION] Thread ------------------------------------------------------------------------------------

SenderPassHook g_sender_pass_hook = nullptr;

static void send_datagram(void* context, const uint8_t* datagram, size_t size)
{
    platform::udp_send(static_cast<platform::UdpSender*>(context), datagram, size); // a full buffer loses it
}

void run_forward_sender(void*)
{
    if (!platform::net_startup())
        return; // no swaps: the write buffer fills and later records count as dropped
    // Without a socket the passes still run, so the buffers keep emptying and nothing counts as dropped.
    platform::UdpSender* socket = platform::udp_open(platform::k_loopback_ipv4, g_forward_port.load());
    ForwardSenderState state;
    start_forward_sender_state(state, platform::tick_ms32());
    // A wake before this reset came after the run flag was cleared, which the loop then reads.
    platform::reset_wakeup(g_sender_wakeup);
    while (g_stream_running.load()) {
        if (platform::sleep_unless_woken(g_sender_wakeup, k_sender_pass_ms))
            break;
        const uint32_t now = platform::tick_ms32();
        if (g_sender_pass_hook)
            g_sender_pass_hook(false);
        const ForwardBatch batch = take_forward_batch(state, now);
        if (g_sender_pass_hook)
            g_sender_pass_hook(true);
        if (batch.length == 0 || !socket)
            continue;
        pack_forward_batch(batch.data, batch.length, state.datagram_counter, send_datagram, socket);
    }
    platform::udp_close(socket);
    platform::net_cleanup();
}
