// [SECTION] Build scope
// [SECTION] Build
//
// build_live_view_text: the whole live view text of one view, written from the live engine. Render
// thread only. The engine lock is held for the whole build, so the event threads that feed the
// engine wait meanwhile; keep what happens inside short.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "feed/live_engine.h"
#include "liveview/view_request.h"

// [SECTION] Build scope -----------------------------------------------------------------------------

// Holds the engine lock and the request's view settings for one build: the durations-from-combat-
// entry flag, and with `nb` the two damage sets swapped in every stored fight. Whatever way the
// build leaves (an early end, an exception), the destructor swaps the sets back, clears the flag and
// then releases the lock, so no other reader ever sees the build's arrangement.
struct LiveViewBuildScope {
    std::vector<FightPtr> released;    // the fights the build dropped: freed after the lock
    std::unique_lock<std::mutex> lock; // released before `released` is freed
    LiveEngine& engine;
    bool swapped = false;

    LiveViewBuildScope(LiveEngine& e, const ViewRequest& request);
    ~LiveViewBuildScope();
    LiveViewBuildScope(const LiveViewBuildScope&) = delete;
    LiveViewBuildScope& operator=(const LiveViewBuildScope&) = delete;
};

// [SECTION] Build -----------------------------------------------------------------------------------

// The text for the request at the caller's 64-bit tick; the empty text without a live engine. Never
// throws: a build that runs out of memory returns the empty text, with the engine as it was
// arranged before the build.
std::string build_live_view_text(const ViewRequest& request, uint64_t now_ms);
// The same into `out` (replacing its contents), keeping its capacity from one build to the next.
void build_live_view_text(std::string& out, const ViewRequest& request, uint64_t now_ms);
