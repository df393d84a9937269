// [SECTION] Capture files
// [SECTION] Recording the forward stream
// [SECTION] Inline parts
//
// A capture is the forward stream as the companion program receives it, kept for replay: a
// sequence of entries, each a u64 little-endian tick in ms, a u32 little-endian length, then that
// many bytes of whole forward records (one datagram's records, without its header). Shared by
// qel-liveview, which replays one into a fresh engine, and qel-sandbox, which records one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// [SECTION] Capture files ---------------------------------------------------------------------------

struct CaptureEntry {
    uint64_t tick_ms = 0;
    std::string_view records; // into the capture's bytes
};

constexpr size_t k_capture_entry_head = 12;

inline void append_capture_entry(std::string& out, uint64_t tick_ms, const uint8_t* records, size_t length);
// The entries of a whole capture, in order. A last entry cut short (a recording that ended
// mid-write) is left out; the result says whether the bytes ended exactly after an entry.
inline bool read_capture(std::string_view bytes, std::vector<CaptureEntry>& out);

// Calls f(record, length) for every whole record of an entry; stops at a byte that starts no known
// record or at a record cut by the entry's end. Returns how many records it handed on.
template <class F>
size_t for_each_capture_record(std::string_view records, F f);

// [SECTION] Recording the forward stream ------------------------------------------------------------

struct CaptureRecorder;
// Listens on 127.0.0.1:port as the companion does and appends one entry per forward datagram to the
// file, until stopped. Null when the port or the file cannot be opened. Own thread: a thread of its
// own takes each datagram as it arrives and stamps it with the tick of then. Otherwise the host
// takes them with take_queued_datagrams, at the tick it names: a host on a manual clock needs
// that, as a thread's stamps follow when the thread got to run.
CaptureRecorder* start_capture(const std::string& path, uint16_t port, bool own_thread = true);
// Without an own thread: writes every datagram queued now, each stamped tick_ms.
void take_queued_datagrams(CaptureRecorder* recorder, uint64_t tick_ms);
// Takes what is still queued (at the last tick handed over when without an own thread), closes the
// file; returns the number of datagrams written.
size_t stop_capture(CaptureRecorder* recorder);

// [SECTION] Inline parts ----------------------------------------------------------------------------

#include <cstring>

#include "feed/forward_records.h"

inline void append_capture_entry(std::string& out, uint64_t tick_ms, const uint8_t* records, size_t length)
{
    uint8_t head[k_capture_entry_head];
    const uint32_t n = uint32_t(length);
    std::memcpy(head, &tick_ms, 8); // both builds are little-endian
    std::memcpy(head + 8, &n, 4);
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    out.append(reinterpret_cast<const char*>(records), length);
}

inline bool read_capture(std::string_view bytes, std::vector<CaptureEntry>& out)
{
    out.clear();
    size_t pos = 0;
    while (bytes.size() - pos >= k_capture_entry_head) {
        CaptureEntry e;
        uint32_t n = 0;
        std::memcpy(&e.tick_ms, bytes.data() + pos, 8);
        std::memcpy(&n, bytes.data() + pos + 8, 4);
        if (bytes.size() - pos - k_capture_entry_head < n)
            return false;
        e.records = bytes.substr(pos + k_capture_entry_head, n);
        out.push_back(e);
        pos += k_capture_entry_head + n;
    }
    return pos == bytes.size();
}

template <class F>
size_t for_each_capture_record(std::string_view records, F f)
{
    const auto* p = reinterpret_cast<const uint8_t*>(records.data());
    size_t pos = 0, count = 0;
    while (pos < records.size()) {
        const size_t available = records.size() - pos;
        const size_t length = forward_record_length(p + pos, available);
        if (length == 0 || length > available)
            break;
        f(p + pos, length);
        pos += length;
        ++count;
    }
    return count;
}
