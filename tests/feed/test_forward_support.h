// Helpers of the forward-stream tests: a fresh stream without a sender thread, the bytes written so
// far cut into records, datagram decoding, and a UDP receiver on 127.0.0.1 that plays the companion.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "feed/combat_callbacks.h"
#include "feed/forward_stream.h"
#include "feed/live_engine.h"
#include "platform/udp.h"

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return Bytes(b, b + n);
}

// Cuts a run of whole records; a fault stops the cut and fails the test.
inline std::vector<Bytes> split_records(const uint8_t* p, size_t n)
{
    std::vector<Bytes> out;
    size_t at = 0;
    while (at < n) {
        const size_t len = forward_record_length(p + at, n - at);
        if (len == 0 || len > n - at) {
            ADD_FAILURE() << "no whole record at offset " << at << " of " << n;
            break;
        }
        out.push_back(bytes_of(p + at, len));
        at += len;
    }
    return out;
}
inline std::vector<Bytes> split_records(const Bytes& b) { return split_records(b.data(), b.size()); }

inline std::string kinds_of(const std::vector<Bytes>& records)
{
    std::string s;
    for (const Bytes& r : records)
        s += static_cast<char>(r.at(0));
    return s;
}

template <class T>
inline T read_le(const Bytes& b, size_t at)
{
    T v{};
    if (at + sizeof v <= b.size())
        std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// One received datagram: header checked, records cut.
struct Datagram {
    uint32_t counter = 0;
    std::vector<Bytes> records;
};
inline std::optional<Datagram> decode_datagram(const uint8_t* p, size_t n)
{
    if (n < k_datagram_header_length + 1 || std::memcmp(p, "VEZO", 4) != 0 || p[4] != k_datagram_version) {
        ADD_FAILURE() << "bad datagram header, size " << n;
        return std::nullopt;
    }
    Datagram d;
    std::memcpy(&d.counter, p + 5, 4);
    d.records = split_records(p + k_datagram_header_length, n - k_datagram_header_length);
    return d;
}

// The stream as load leaves it, without the sender thread: tests take batches by hand.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_combat_sink = default_combat_sink();
        ASSERT_TRUE(allocate_stream_buffers());
        reset_agent_slots();
        std::lock_guard<std::mutex> lock(g_stream_lock);
        reset_sent_npc_ids_locked();
        reset_sent_skill_ids_locked();
        encoded_before = g_encoded_event_count;
        dropped_before = g_dropped_record_count;
    }
    void TearDown() override
    {
        g_record_ingest = ingest_record;
        g_stream_running = 0;
        free_stream_buffers();
        reset_agent_slots();
        destroy_live_engine();
    }

    // What the encoders wrote since the last take, as records.
    std::vector<Bytes> written()
    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        return g_stream_write_buffer ? split_records(g_stream_write_buffer, g_stream_length) : std::vector<Bytes>{};
    }
    void clear_written()
    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        g_stream_length = 0;
    }
    uint32_t encoded() { std::lock_guard<std::mutex> lock(g_stream_lock); return g_encoded_event_count - encoded_before; }
    uint32_t dropped() { std::lock_guard<std::mutex> lock(g_stream_lock); return g_dropped_record_count - dropped_before; }

    uint32_t encoded_before = 0;
    uint32_t dropped_before = 0;
};

// A UDP socket on 127.0.0.1 standing in for the companion program.
struct CompanionReceiver {
    platform::UdpReceiver* socket = nullptr;
    CompanionReceiver()
    {
        platform::net_startup();
        socket = platform::udp_receiver_open();
    }
    ~CompanionReceiver()
    {
        platform::udp_receiver_close(socket);
        platform::net_cleanup();
    }
    CompanionReceiver(const CompanionReceiver&) = delete;
    CompanionReceiver& operator=(const CompanionReceiver&) = delete;
    uint16_t port() const { return platform::udp_receiver_port(socket); }
    std::optional<Bytes> receive(uint32_t timeout_ms)
    {
        uint8_t buffer[4096];
        const int32_t n = platform::udp_receive(socket, buffer, sizeof buffer, timeout_ms);
        if (n < 0)
            return std::nullopt;
        return bytes_of(buffer, static_cast<size_t>(n));
    }
};
