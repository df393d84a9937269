// [SECTION] Reading the file
// [SECTION] Replay
#include "tests/support/recording.h"

#include <cstring>
#include <fstream>

#include "platform/clock.h"
#include "tools/loader/test_loader.h"

// [SECTION] Reading the file ------------------------------------------------------------------------

namespace {

// Each callback is a fixed 160-byte record: the event from byte 0, its presence byte at 64, the
// source agent at 72, the destination at 104, the feed at 136 and the skill name's index at 137.
constexpr size_t k_record_size = 160;
constexpr size_t k_src_agent_at = 72;
constexpr size_t k_dst_agent_at = 104;

template <class T>
T read_at(const uint8_t* p)
{
    // Fields such as the index at byte 137 are not aligned for their type, so the bytes are copied
    // instead of read through a cast pointer.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    // Only checks; the caller moves `at` itself. The subtraction cannot wrap while `at` stays
    // within the bytes, so each step forward needs a successful take() first.
    bool take(size_t n) { return bytes.size() - at >= n; }
};

// Index 0 and indices past the table (the recorder writes 0xFFFFFFFF for "none" too) are no string.
const char* string_at(const Recording& r, uint32_t index)
{
    // The pointer leads into r.strings, so the whole table must be loaded before the first record
    // is read. A copied Recording still points into the strings of its source.
    return index != 0 && index < r.strings.size() ? r.strings[index].c_str() : nullptr;
}

void read_agent(const Recording& r, const uint8_t* p, bool* present, ArcAgent* agent)
{
    *present = p[26] != 0;
    agent->id = read_at<uint64_t>(p);
    agent->prof = read_at<uint32_t>(p + 8);
    agent->elite = read_at<uint32_t>(p + 12);
    agent->self = read_at<uint32_t>(p + 16);
    agent->name = string_at(r, read_at<uint32_t>(p + 20));
    agent->team = read_at<uint16_t>(p + 24);
}

} // namespace

std::string recording_path(const char* file_name) { return std::string(KESTRIX_SOURCE_DIR "/tests/data/recordings/") + file_name; }

bool load_recording(const std::string& path, Recording* out)
{
    *out = Recording{};
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // In one read: byte by byte, a squad's recording takes seconds in the sanitizer builds.
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    Cursor c{bytes};
    // The length is tested first, so a file shorter than the 12-byte header, even an empty one, is
    // refused before anything is read from it.
    if (!c.take(12) || read_at<uint32_t>(bytes.data()) != 1)
        return false;
    const uint32_t string_count = read_at<uint32_t>(bytes.data() + 4);
    const uint32_t record_count = read_at<uint32_t>(bytes.data() + 8);
    c.at = 12;
    out->strings.reserve(size_t(string_count) + 1);
    out->strings.emplace_back();
    for (uint32_t i = 0; i < string_count; ++i) {
        if (!c.take(2))
            return false;
        const uint16_t n = read_at<uint16_t>(bytes.data() + c.at);
        c.at += 2;
        if (!c.take(n))
            return false;
        out->strings.emplace_back(reinterpret_cast<const char*>(bytes.data() + c.at), n);
        c.at += n;
    }
    // One check covers all records, which lets the loop below read without further tests.
    if (!c.take(size_t(record_count) * k_record_size))
        return false;
    out->callbacks.resize(record_count);
    for (RecordedCallback& cb : out->callbacks) {
        const uint8_t* p = bytes.data() + c.at;
        std::memcpy(&cb.ev, p, sizeof cb.ev);
        cb.has_event = p[64] != 0;
        read_agent(*out, p + k_src_agent_at, &cb.has_src, &cb.src);
        read_agent(*out, p + k_dst_agent_at, &cb.has_dst, &cb.dst);
        cb.feed = p[136] == 1 ? RecordedFeed::local : RecordedFeed::squad;
        cb.skill_name = string_at(*out, read_at<uint32_t>(p + 137));
        c.at += k_record_size;
    }
    return true;
}

// [SECTION] Replay ----------------------------------------------------------------------------------

void replay_recording(TestLoader* loader, const Recording& recording)
{
    const uint64_t start = platform::manual_clock().now();
    uint64_t first = 0;
    uint64_t newest = 0;
    for (const RecordedCallback& cb : recording.callbacks) {
        if (cb.has_event && cb.ev.time != 0) {
            // With the clock starting at 1000, event times 500, 700, 650 and 900 set it to 1000,
            // 1200, no change, and 1400. `newest` is at least `first` from here on, so the
            // difference cannot wrap, and the clock never runs backwards on a late event.
            if (first == 0)
                first = cb.ev.time;
            if (cb.ev.time > newest) {
                newest = cb.ev.time;
                platform::manual_clock().set(start + (newest - first));
            }
        }
        // The payload lasts for one pass of the loop and its pointers lead into `recording`.
        ArcCombatPayload payload{cb.has_event ? &cb.ev : nullptr, cb.has_src ? &cb.src : nullptr,
                                 cb.has_dst ? &cb.dst : nullptr, cb.skill_name};
        test_loader_raise(loader,
                          cb.feed == RecordedFeed::local ? "EV_ARCDPS_COMBATEVENT_LOCAL_RAW"
                                                         : "EV_ARCDPS_COMBATEVENT_SQUAD_RAW",
                          &payload);
    }
}
