// [SECTION] Recording the forward stream
#include "tools/livetext/capture.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "platform/udp.h"

// [SECTION] Recording the forward stream ------------------------------------------------------------

struct CaptureRecorder {
    // Opened last of the two resources, so a recorder handed out by start_capture holds both.
    FILE* file = nullptr;
    platform::UdpReceiver* receiver = nullptr;
    platform::Thread* thread = nullptr;
    // Cleared by stop_capture and read by the recording thread, hence atomic.
    std::atomic<int> running{1};
    size_t datagrams = 0;
    uint64_t handed_tick = 0; // without an own thread: the host's tick of its last take
    uint8_t buffer[65536]; // a datagram is never larger
};

namespace {

void write_datagram(CaptureRecorder& r, const uint8_t* data, size_t size, uint64_t tick_ms)
{
    // The size test comes first, so the length passed on below cannot wrap under zero. A datagram
    // dropped here is not counted either.
    if (size < k_datagram_header_length || std::memcmp(data, "VEZO", 4) != 0)
        return;
    std::string entry;
    append_capture_entry(entry, tick_ms, data + k_datagram_header_length,
                         size - k_datagram_header_length);
    std::fwrite(entry.data(), 1, entry.size(), r.file);
    ++r.datagrams;
}

void run_capture(void* arg)
{
    auto& r = *static_cast<CaptureRecorder*>(arg);
    while (true) {
        // Read once, before the receive, so that the timeout and the exit go by the same value.
        // Once stopping, a negative result ends the loop; before that it only starts another turn.
        const bool stopping = r.running.load() == 0;
        // While stopping, only what is already queued is taken.
        const int32_t n = platform::udp_receive(r.receiver, r.buffer, sizeof r.buffer, stopping ? 0 : 50);
        if (n >= 0)
            write_datagram(r, r.buffer, size_t(n), platform::tick_ms64());
        else if (stopping)
            break;
    }
}

// Never waits, so the host's loop is not held up by an empty queue.
void take_queued(CaptureRecorder& r)
{
    int32_t n;
    while ((n = platform::udp_receive(r.receiver, r.buffer, sizeof r.buffer, 0)) >= 0)
        write_datagram(r, r.buffer, size_t(n), r.handed_tick);
}

} // namespace

CaptureRecorder* start_capture(const std::string& path, uint16_t port, bool own_thread)
{
    platform::net_startup();
    auto* r = new CaptureRecorder;
    r->receiver = platform::udp_receiver_open(port);
    r->file = r->receiver ? platform::open_file(path, "wb") : nullptr;
    // Started last, as the thread uses the receiver and the file at once.
    if (r->file && own_thread)
        r->thread = platform::start_thread(run_capture, r);
    if (!r->file || (own_thread && !r->thread)) {
        if (r->file)
            std::fclose(r->file);
        platform::udp_receiver_close(r->receiver);
        delete r;
        return nullptr;
    }
    return r;
}

void take_queued_datagrams(CaptureRecorder* r, uint64_t tick_ms)
{
    // With an own thread, the buffer and the file belong to that thread until it ends.
    if (!r || r->thread)
        return;
    r->handed_tick = tick_ms;
    take_queued(*r);
}

size_t stop_capture(CaptureRecorder* r)
{
    if (!r)
        return 0;
    if (r->thread) {
        r->running = 0;
        // The thread must be done before the file is closed and the recorder deleted, and before
        // its plain datagram counter is read.
        platform::wait_thread(r->thread, platform::k_wait_forever);
        platform::close_thread(r->thread);
    } else {
        take_queued(*r);
    }
    std::fclose(r->file);
    platform::udp_receiver_close(r->receiver);
    const size_t n = r->datagrams;
    delete r;
    return n;
}
