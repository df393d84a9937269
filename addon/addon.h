// Add-on lifecycle: the definition record, load and unload against the loader's table, the library
// entry point and the input-bind handler.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/loader_api.h"

struct AddonVersion {
    int16_t major;
    int16_t minor;
    int16_t build;
    int16_t revision;
};

// Layout fixed by the loader's interface (API version 6).
struct AddonDefinition {
    int32_t signature;
    int32_t api_version;
    const char* name;
    AddonVersion version;
    const char* author;
    const char* description;
    void (*load)(LoaderApi* api);
    void (*unload)();
    uint32_t flags;
    uint32_t update_provider;
    const char* update_address;
};

static_assert(sizeof(AddonDefinition) == 72);

inline constexpr const char k_addon_name[] = "QEL Kestrix";
inline constexpr const char k_version_marker[] = "QEL-KESTRIX-VERSION 2.29";
inline constexpr const char k_toggle_bind[] = "QEL_LIVE_TOGGLE";
inline constexpr const char k_lock_bind[] = "QEL_LIVE_LOCK";
inline constexpr const char k_load_log_line[] =
    "loaded \xE2\x80\x93 in-game window: Alt+Shift+D (works without the program), sending arcdps data to 127.0.0.1:47322";

AddonDefinition* get_addon_definition(); // body of the exported GetAddonDef
void addon_load(LoaderApi* api);
void addon_unload();
void finish_addon_load(LoaderApi* api);
void begin_addon_unload();
int dll_main(void* instance, uint32_t reason, void* reserved);
void on_input_bind(const char* id, bool is_release);

// How long unload waits for combat callbacks still running before it gives up on freeing the stream.
inline constexpr uint32_t k_unload_callback_wait_ms = 1000;
// Unload could not free the stream and the engine because a combat callback did not return in time.
bool stream_state_leaked();
// Why the last unload kept them: the callbacks still running when its wait ended and how long it
// waited (both 0 after an unload that freed them).
struct StreamLeak {
    int32_t callbacks_running = 0;
    uint64_t waited_ms = 0;
};
StreamLeak stream_leak();
