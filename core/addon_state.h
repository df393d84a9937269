// What the add-on's lifecycle shares with every floor: the loader's tables, the add-on's folder,
// and the requests that input binds and windows leave for the frame driver.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/loader_api.h"

extern LoaderApi* g_loader_api;        // interface and services
extern std::atomic<LoaderApi*> g_stream_loader_api; // combat feed
extern std::string g_addon_dir;
extern std::atomic<int32_t> g_toggle_request;
extern std::atomic<int32_t> g_lock_request;
extern int32_t g_options_window;
extern int32_t g_close_window_request;
extern int32_t g_new_window_request;
extern uint64_t g_details_notice_ms;
