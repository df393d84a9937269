// The add-on loader's function table (API version 6), declared from its published layout: 62
// pointer-sized slots in a fixed order. Slots this add-on never calls are kept as plain pointers.
#pragma once
#include <cstddef>
#include <cstdint>

// Forward declarations are enough, because the table handles the ImGui types only through
// pointers; including this header does not pull in ImGui.
struct ImGuiContext;
struct ImFont;
struct ImFontConfig;

// Render stages of the render-register call.
enum LoaderRenderStage : int32_t {
    k_render_pre = 0,
    k_render_frame = 1,
    k_render_post = 2,
    k_render_options = 3,
};

// Both enums are unscoped with a fixed 32-bit type, so their values pass to the int32_t parameters
// of log and render_register without a cast.
enum LoaderLogLevel : int32_t {
    k_log_off = 0,
    k_log_critical = 1,
    k_log_warning = 2,
    k_log_info = 3,
    k_log_debug = 4,
    k_log_trace = 5,
};

// What the loader hands out for a texture id: the size, then the Direct3D 11 shader-resource view.
struct LoaderTexture {
    uint32_t width;
    uint32_t height;
    // Untyped, so no Direct3D header is needed; cast it to the view type before use. It sits at
    // offset 8, straight after the two 4-byte sizes.
    void* resource;
};

// The loader's own shared block "DL_NEXUS_LINK".
struct LoaderLinkBlock {
    uint32_t width;
    uint32_t height;
    float scaling;
    // The three flag bytes follow the three 4-byte fields at offsets 12, 13 and 14; one padding
    // byte then brings the font pointers to offset 16.
    uint8_t is_moving;
    uint8_t is_camera_moving;
    uint8_t is_gameplay;
    ImFont* font;
    ImFont* font_big;
    ImFont* font_ui;
};

// Handed to bind_register_with_record by value, so size and field order are part of the call: 2
// bytes of key, 3 bools and 1 byte of tail padding make 6.
struct LoaderKeyRecord {
    uint16_t key;
    bool alt;
    bool ctrl;
    bool shift;
};

using LoaderRenderCallback = void (*)();
using LoaderEventCallback = void (*)(void* payload);
using LoaderBindHandler = void (*)(const char* id, bool is_release);
using LoaderFontCallback = void (*)(const char* font_id, ImFont* font);
using LoaderMenuCallback = void (*)();

// Slot n lies at byte n * 8, and a call goes through whatever pointer is stored there. Adding,
// dropping or reordering a member shifts the later slots and makes calls land in the wrong
// function; renaming a member changes nothing.
struct LoaderApi {
    // renderer
    void* swap_chain;
    ImGuiContext* imgui_context;
    // These two have the signatures of ImGui's allocator hooks. A module with its own copy of
    // ImGui has to set the shared context and these allocators in that copy before it draws.
    void* (*imgui_alloc)(size_t size, void* user);
    void (*imgui_free)(void* ptr, void* user);
    void (*render_register)(int32_t stage, LoaderRenderCallback callback);
    // Takes no stage, so the callback pointer alone names the registration; pass the same function
    // that went to render_register.
    void (*render_deregister)(LoaderRenderCallback callback);
    // updater
    void (*request_update)(int32_t signature, const char* address);
    // log
    void (*log)(int32_t level, const char* channel, const char* message);
    // ui
    void (*send_alert)(const char* text);
    void (*register_close_on_escape)(const char* window_name, bool* visible);
    // The window name is the only key here, so it has to match the one used for registering.
    void (*deregister_close_on_escape)(const char* window_name);
    // paths
    const char* (*game_directory)();
    const char* (*addon_directory)(const char* name);
    const char* (*common_directory)();
    // hooks (not used)
    void* hook_create;
    // The four hook slots fill bytes 112 to 143, which puts event_raise at 144.
    void* hook_remove;
    void* hook_enable;
    void* hook_disable;
    // events
    void (*event_raise)(const char* name, void* payload);
    void (*event_raise_notification)(const char* name);
    void (*event_raise_targeted)(int32_t signature, const char* name, void* payload);
    void (*event_raise_notification_targeted)(int32_t signature, const char* name);
    void (*event_subscribe)(const char* name, LoaderEventCallback callback);
    // Takes name and callback together, so keep the exact function pointer that was subscribed.
    void (*event_unsubscribe)(const char* name, LoaderEventCallback callback);
    // window messages (not used)
    void* wndproc_register;
    void* wndproc_deregister;
    void* wndproc_send_to_game;
    // input binds
    void (*bind_invoke)(const char* id, bool is_release);
    void (*bind_register_with_text)(const char* id, LoaderBindHandler handler, const char* default_key);
    // Differs from the text form only in how the default key is given; both kinds of bind are
    // removed by id through bind_deregister.
    void (*bind_register_with_record)(const char* id, LoaderBindHandler handler, LoaderKeyRecord key);
    void (*bind_deregister)(const char* id);
    // game binds (not used)
    void* game_bind_press_async;
    void* game_bind_release_async;
    void* game_bind_invoke_async;
    void* game_bind_press;
    void* game_bind_release;
    void* game_bind_is_bound;
    // data link
    void* (*data_link_get)(const char* name);
    // Sharing states a size but data_link_get returns a bare pointer, so the reader of a block
    // must know its layout, as LoaderLinkBlock describes it for "DL_NEXUS_LINK".
    void* (*data_link_share)(const char* name, size_t size);
    // textures
    LoaderTexture* (*texture_get)(const char* id);
    LoaderTexture* (*texture_get_or_create_from_file)(const char* id, const char* path);
    LoaderTexture* (*texture_get_or_create_from_resource)(const char* id, uint32_t resource_id, void* module);
    LoaderTexture* (*texture_get_or_create_from_url)(const char* id, const char* base, const char* path);
    LoaderTexture* (*texture_get_or_create_from_memory)(const char* id, const void* data, size_t size);
    void* texture_load_from_file;
    void* texture_load_from_resource;
    void* texture_load_from_url;
    void* texture_load_from_memory;
    // quick access
    void (*quick_access_add)(const char* id, const char* texture_id, const char* hover_texture_id,
                             const char* bind_id, const char* tooltip);
    void (*quick_access_remove)(const char* id);
    void (*quick_access_notify)(const char* id);
    void (*quick_access_add_context_menu)(const char* id, const char* target_id, LoaderMenuCallback callback);
    void (*quick_access_remove_context_menu)(const char* id);
    // localization (not used)
    void* localization_translate;
    void* localization_translate_to;
    void* localization_set;
    // fonts
    void (*font_get)(const char* id, LoaderFontCallback callback);
    void (*font_release)(const char* id, LoaderFontCallback callback);
    void (*font_add_from_file)(const char* id, float size, const char* path, LoaderFontCallback callback,
                               ImFontConfig* config);
    void (*font_add_from_resource)(const char* id, float size, uint32_t resource_id, void* module,
                                   LoaderFontCallback callback, ImFontConfig* config);
    void (*font_add_from_memory)(const char* id, float size, const void* data, size_t bytes,
                                 LoaderFontCallback callback, ImFontConfig* config);
    void (*font_resize)(const char* id, float size);
};

// With 4-byte pointers each slot offset would be halved and the checks below could not hold.
static_assert(sizeof(void*) == 8, "the loader's table is laid out for 64-bit processes");
// The total catches a missing or an extra slot but not two swapped ones; the offset checks below
// pin single slots, for example render_register as slot 4 at 4 * 8 = 32.
static_assert(sizeof(LoaderApi) == 62 * 8, "62 pointer-sized slots");
static_assert(offsetof(LoaderApi, render_register) == 32);
static_assert(offsetof(LoaderApi, log) == 56);
static_assert(offsetof(LoaderApi, addon_directory) == 96);
static_assert(offsetof(LoaderApi, event_raise) == 144);
static_assert(offsetof(LoaderApi, event_subscribe) == 176);
static_assert(offsetof(LoaderApi, bind_invoke) == 216);
static_assert(offsetof(LoaderApi, bind_deregister) == 240);
static_assert(offsetof(LoaderApi, data_link_get) == 296);
static_assert(offsetof(LoaderApi, texture_get) == 312);
static_assert(offsetof(LoaderApi, texture_get_or_create_from_memory) == 344);
static_assert(offsetof(LoaderApi, quick_access_add) == 384);
static_assert(offsetof(LoaderApi, font_get) == 448);
static_assert(offsetof(LoaderApi, font_add_from_memory) == 480);
static_assert(offsetof(LoaderApi, font_resize) == 488);
static_assert(sizeof(LoaderTexture) == 16);
static_assert(offsetof(LoaderLinkBlock, is_gameplay) == 14);
static_assert(offsetof(LoaderLinkBlock, font) == 16);
static_assert(sizeof(LoaderKeyRecord) == 6);
