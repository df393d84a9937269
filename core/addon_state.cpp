/*
 * Holds the loader pointers and pending requests at their start values; the stream pointer and two
 * requests are atomic.
 */
#include "core/addon_state.h"

LoaderApi* g_loader_api = nullptr;
std::atomic<LoaderApi*> g_stream_loader_api{nullptr};
std::string g_addon_dir;
std::atomic<int32_t> g_toggle_request{0};
std::atomic<int32_t> g_lock_request{0};
int32_t g_options_window = 0;
int32_t g_close_window_request = -1;
int32_t g_new_window_request = -1;
uint64_t g_details_notice_ms = 0;
