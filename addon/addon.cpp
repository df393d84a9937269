// [SECTION] Definition record
// [SECTION] Load
// [SECTION] Unload
// [SECTION] Entry point and input binds
#include "addon/addon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <imgui.h>

#include "addon/frame.h"
#include "core/addon_state.h"
#include "core/cjk_glyphs.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/window_records.h"
#include "data/addon_icons.h"
#include "feed/combat_callbacks.h"
#include "feed/forward_stream.h"
#include "feed/live_engine.h"
#include "feed/skill_casts.h"
#include "meter/meter_live_data.h"
#include "meter/meter_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/thread.h"
#include "services/companion_link.h"
#include "services/design_file.h"
#include "services/fonts.h"
#include "services/icon_cache.h"
#include "services/saved_profiles.h"
#include "uikit/design_art.h"
#include "uikit/image_table.h"
#include "views/content_area.h"

static bool g_stream_leaked = false;
static StreamLeak g_stream_leak;

// [SECTION] Definition record ---------------------------------------------------------------------

static AddonDefinition g_addon_definition;

AddonDefinition* get_addon_definition()
{
    g_addon_definition.signature = static_cast<int32_t>(0xF4E5A217u);
    g_addon_definition.api_version = 6;
    g_addon_definition.name = k_addon_name;
    g_addon_definition.version = {2, 29, 0, 0};
    g_addon_definition.author = "Valdrenn";
    g_addon_definition.description =
        "In-game live DPS meter, opened with Alt+Shift+D. Needs arcdps and works on its own; with the free "
        "companion program QEL Dravenloom it also shows on a second monitor, with history and a streaming "
        "overlay. Combat data goes only to the program on this PC (127.0.0.1); skill icons come from the "
        "game's official render server.";
    g_addon_definition.load = addon_load;
    g_addon_definition.unload = addon_unload;
    g_addon_definition.flags = 0;
    g_addon_definition.update_provider = 3;
    g_addon_definition.update_address = "https://qel-kestrix.example/download/QEL_Kestrix.dll";
    return &g_addon_definition;
}

// [SECTION] Load ------------------------------------------------------------------------------------

// Moves settings from before the "details" design to it.
static void migrate_to_details_design()
{
    std::strcpy(g_settings.theme, "details");
    if (std::strcmp(g_settings.bar, "glanz") == 0)
        std::strcpy(g_settings.bar, "details");
    if (g_settings.tfx == 1)
        g_settings.tfx = 2;
    g_settings.dv = 1;
}

static void load_settings(const char* dir)
{
    if (!dir)
        return; // no folder: built-in defaults, not migrated, nothing saved until the next load
    g_addon_dir = dir;
    platform::create_directory(g_addon_dir);
    g_settings_path = platform::join_path(g_addon_dir, "fenster.ini");
    const bool opened = read_settings_file(g_settings_path);
    if (g_settings.dv != 0)
        return;
    migrate_to_details_design();
    if (opened) {
        g_details_notice_ms = 1;
        g_settings_dirty = true; // dirty time stays 0: the first frame's autosave rewrites the file
        queue_companion_post("/api/design", "{\"theme\":\"details\"}");
    }
}

void finish_addon_load(LoaderApi* api)
{
    g_loader_api = api;
    ImGui::SetCurrentContext(api->imgui_context);
    if (api->imgui_alloc && api->imgui_free)
        ImGui::SetAllocatorFunctions(api->imgui_alloc, api->imgui_free, nullptr);

    g_icon_index_loaded = false;
    init_glyph_lock();
    const char* dir = api->addon_directory ? api->addon_directory(k_addon_name) : nullptr;
    reset_design_file();
    g_active_window = 0;
    reset_window_slots();
    g_options_window = 0;
    reset_frame_state();
    reset_toast();
    reset_meter_window_state();
    reset_meter_live_data();
    reset_content_area();
    g_close_window_request = -1;
    g_new_window_request = -1;
    g_addon_dir.clear();
    g_settings_path.clear();
    reset_companion_link_state();
    g_details_notice_ms = 0;
    reset_settings_to_defaults();
    load_settings(dir);

    fill_design_particles();
    g_skill_casts_lock_ready = 1; // the locks themselves live as long as the library
    g_icon_lock_ready = 1;
    refresh_all_window_requests();

    if (g_companion_worker_autostart) {
        g_companion_worker_running = 1;
        g_companion_worker_thread = platform::start_thread(run_companion_worker, nullptr);
    }

    api->render_register(k_render_frame, render_frame_callback);
    api->render_register(k_render_options, render_options_tab);
    api->bind_register_with_text(k_toggle_bind, on_input_bind, "ALT+SHIFT+D");
    api->bind_register_with_text(k_lock_bind, on_input_bind, "(null)");
    api->texture_get_or_create_from_memory("QEL_LIVE_ICON", k_addon_icon_png, k_addon_icon_png_size);
    api->texture_get_or_create_from_memory("QEL_LIVE_ICON_H", k_addon_icon_hover_png, k_addon_icon_hover_png_size);
    api->quick_access_add("QEL_LIVE_QA", "QEL_LIVE_ICON", "QEL_LIVE_ICON_H", k_toggle_bind, "QEL Live-Meter");
}

static const char* const k_combat_events[4] = {
    "EV_ARCDPS_COMBATEVENT_SQUAD_RAW",
    "EV_ARCDPS_COMBATEVENT_LOCAL_RAW",
    "EV_ARCDPS_SELF_JOIN",
    "EV_ARCDPS_SQUAD_JOIN",
};
static const LoaderEventCallback k_combat_callbacks[4] = {
    on_squad_combat_event,
    on_local_combat_event,
    on_agent_join_event,
    on_agent_join_event,
};

void addon_load(LoaderApi* api)
{
    if (!api)
        return;
    g_stream_loader_api = api;
    if (g_stream_leaked) {
        // The previous unload left a callback running on the old buffers and engine: keep them.
        g_stream_leaked = false;
    } else {
        allocate_stream_buffers();
        create_live_engine();
    }
    reset_agent_slots();
    reset_combat_callback_state();
    g_stream_running = 1;
    g_sender_thread = platform::start_thread(run_forward_sender, nullptr);
    for (int i = 0; i < 4; ++i)
        api->event_subscribe(k_combat_events[i], k_combat_callbacks[i]);

    finish_addon_load(api);

    if (g_stream_loader_api.load() && g_stream_running.load())
        request_join_replay(platform::tick_ms64());
    api->log(k_log_info, k_addon_name, k_load_log_line);
}

// [SECTION] Unload ----------------------------------------------------------------------------------

// Closes the worker's in-flight request until the worker ends, so a blocked request cannot hold
// unload.
static void abort_request(void*& request_handle)
{
    // Aborted under the lock: the transaction frees its handle only after taking this lock.
    std::lock_guard<std::mutex> lock(g_request_handle_lock);
    void* taken = request_handle;
    request_handle = nullptr;
    if (taken)
        close_request_handle(taken);
}

static void stop_worker(platform::Thread*& thread, void*& request_handle)
{
    if (!thread)
        return;
    for (;;) {
        abort_request(request_handle);
        if (platform::wait_thread(thread, 50))
            break;
    }
    platform::close_thread(thread);
    thread = nullptr;
}

void begin_addon_unload()
{
    LoaderApi* api = g_loader_api;
    if (!api)
        return;
    // The current context is per thread, and unload may come on another thread than the frames.
    ImGui::SetCurrentContext(api->imgui_context);
    api->quick_access_remove("QEL_LIVE_QA");
    api->bind_deregister(k_toggle_bind);
    api->bind_deregister(k_lock_bind);
    api->render_deregister(render_options_tab);
    api->render_deregister(render_frame_callback);

    // Every worker is told to end, and its request aborted, before any is waited for, and the saving
    // and releasing below run while they end: unload waits for the slowest of them, not their sum.
    g_companion_worker_running.exchange(0);
    g_icon_worker_running.exchange(0);
    platform::wake(g_companion_wakeup);
    platform::wake(g_icon_wakeup);
    abort_request(g_companion_request_handle);
    abort_request(g_icon_request_handle);

    if (g_active_window == 0)
        save_settings_file();
    finish_saved_profiles_write();
    release_fonts_at_unload();
    clear_image_texture_cache(); // the loader's texture records die with this load

    stop_worker(g_companion_worker_thread, g_companion_request_handle);
    stop_worker(g_icon_worker_thread, g_icon_request_handle);
    clear_icon_state();
    stop_design_file_read();
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
    }
    g_loader_api = nullptr;
}

void addon_unload()
{
    // The sender is told first of all: it ends while the rest of unload runs. Combat events that come
    // until they are unsubscribed find the stream stopped and are dropped.
    g_stream_running.exchange(0);
    platform::wake(g_sender_wakeup);

    begin_addon_unload();

    for (int i = 0; i < 4; ++i)
        if (LoaderApi* api = g_stream_loader_api.load())
            api->event_unsubscribe(k_combat_events[i], k_combat_callbacks[i]);

    // Every combat callback counts itself in flight before it tests the running flag, so once the
    // count reads zero no callback can still touch the stream or the engine.
    const uint64_t wait_start = platform::elapsed_ms64();
    const int32_t still_running = wait_for_combat_callbacks(k_unload_callback_wait_ms);
    const bool idle = still_running == 0;

    if (g_sender_thread) {
        platform::wait_thread(g_sender_thread, platform::k_wait_forever);
        platform::close_thread(g_sender_thread);
        g_sender_thread = nullptr;
    }
    if (idle) {
        free_stream_buffers();
        destroy_live_engine();
        g_stream_leak = StreamLeak();
    } else {
        // A callback did not return in time: leak rather than free under it. The next load takes
        // the stream and the engine over.
        g_stream_leaked = true;
        g_stream_leak.callbacks_running = still_running;
        g_stream_leak.waited_ms = platform::elapsed_ms64() - wait_start;
        if (LoaderApi* api = g_stream_loader_api.load()) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "unload: %d combat callback(s) still running after %u ms; their stream and engine are kept",
                          static_cast<int>(still_running), static_cast<unsigned>(g_stream_leak.waited_ms));
            api->log(k_log_warning, k_addon_name, line);
        }
    }
    g_stream_loader_api = nullptr;
}

bool stream_state_leaked() { return g_stream_leaked; }
StreamLeak stream_leak() { return g_stream_leak; }

// [SECTION] Entry point and input binds ------------------------------------------------------------

int dll_main(void* instance, uint32_t reason, void*)
{
    constexpr uint32_t k_process_attach = 1;
    if (reason == k_process_attach)
        platform::disable_thread_notifications(instance);
    return 1;
}

void on_input_bind(const char* id, bool is_release)
{
    if (is_release || !id)
        return;
    if (std::strcmp(id, k_toggle_bind) == 0)
        g_toggle_request.exchange(1);
    else if (std::strcmp(id, k_lock_bind) == 0)
        g_lock_request.exchange(1);
}
