// [SECTION] Recorded callbacks
// [SECTION] Replay
//
// A real stream of the combat add-on's two feeds as it reached an add-on, kept in a file (layout in
// tests/data/recordings/README.md): every callback with its event, agents, skill name and feed, in
// arrival order. Tests replay it through the loader's event bus into the add-on's own callbacks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "feed/arc_types.h"

struct TestLoader;

// [SECTION] Recorded callbacks ----------------------------------------------------------------------

enum class RecordedFeed : uint8_t { squad = 0, local = 1 };

struct RecordedCallback {
    ArcCombatEvent ev{}; // first: its fields stay at their natural alignment
    bool has_event = false;
    bool has_src = false;
    bool has_dst = false;
    ArcAgent src{}; // names point into the recording's strings
    ArcAgent dst{};
    const char* skill_name = nullptr;
    RecordedFeed feed = RecordedFeed::squad;
};

struct Recording {
    std::vector<std::string> strings; // index 0 is "no string"; never resized after loading
    std::vector<RecordedCallback> callbacks;
};

// The file in tests/data/recordings.
std::string recording_path(const char* file_name);
// The file in the shared recordings folder beside the tree (KESTRIX_SHARED_RECORDINGS), which holds
// the big squad fights; it may be absent.
std::string shared_recording_path(const char* file_name);
// False (and an empty recording) when the file is missing or cut short.
bool load_recording(const std::string& path, Recording* out);

// [SECTION] Replay ----------------------------------------------------------------------------------

// Raises every callback of the recording on the loader's bus, as the loader hands it over: the four
// payload pointers, null where the callback carried nothing. Before each callback the manual clock
// moves to the newest event time seen so far (the stream's own pace) from the clock's start.
void replay_recording(TestLoader* loader, const Recording& recording);
