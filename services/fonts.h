// Fonts: the registry of the 56 embedded fonts that the loader builds into its atlas, and the Chinese
// font atlases that the add-on builds itself, on a thread of their own, from the embedded CJK font.
//
// Threads: everything here belongs to the render thread, except what a build thread touches (its own
// FontBuild, the constant font data) and the glyph bitmap (core/cjk_glyphs.h, under the glyph lock).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace platform {
struct Thread;
}

// [SECTION] Texture factory

// Turns a built atlas's RGBA pixels into a renderer texture. The Windows build makes Direct3D 11
// textures on the loader's swap chain's device; the sandbox host installs OpenGL, tests a fake.
class FontTextureFactory {
public:
    virtual ~FontTextureFactory() = default;
    // The texture's ImGui id (a shader-resource view in Direct3D 11), null on failure.
    virtual void* create_texture(const unsigned char* rgba, int32_t width, int32_t height) = 0;
    virtual void release_texture(void* texture) = 0;
};
// Null puts the default back (Direct3D 11 through the loader's swap chain).
void set_font_texture_factory(FontTextureFactory* factory);

// [SECTION] Chinese font slots

// One atlas build: everything its thread touches, so that a build still running when its slot lets it
// go can be handed on whole and freed once the thread has ended.
struct FontBuild {
    ImFontAtlas atlas;
    std::vector<ImWchar> glyph_ranges; // pairs, zero-terminated; the atlas points into it
    ImFontConfig config;
    platform::Thread* thread = nullptr;
    std::atomic<int32_t> state{0}; // 0 idle, 1 building, 2 built, 3 failed (atomic exchange)
    void* texture = nullptr;        // once finished: the atlas's texture
};

struct FontSlot {
    explicit FontSlot(const char* slot_id) : id(slot_id) {}
    const char* id;
    ImFont* font = nullptr;      // what callers push; null while there is none or the slot builds
    ImFont* interface_font = nullptr; // the same characters at the interface's size (`font` at that size)
    float pixel_size = 0;        // size of the last build started, 0 after release
    float interface_size = 0;    // the interface's size at the last build started
    uint8_t build_requested = 0; // a build was started since the last release
    uint64_t build_start = 0;    // tick of the last build start
    std::unique_ptr<FontBuild> active;   // the atlas whose texture is in use
    std::unique_ptr<FontBuild> building; // owned until finished

    bool has_build_thread() const { return building && building->thread; }
};

// Slots 0 and 1 alternate as the Chinese atlas; slot 2 holds only the language label "简体中文".
extern FontSlot g_font_slots[3];
extern int32_t g_active_font_slot;   // 0, 1 or -1
extern int32_t g_building_font_slot; // 0, 1 or -1
extern int32_t g_font_build_mode;    // -1 before any build, 0 seen characters, 1 also the interface texts
extern uint64_t g_font_activated_ms;
extern uint64_t g_font_build_failed_ms;
extern uint64_t g_glyphs_pending_since_ms;
extern uint8_t g_font_load_warned;
extern uint8_t g_font_texture_warned;

struct RetiredFontTexture {
    std::unique_ptr<FontBuild> atlas;
    void* view = nullptr;
    int32_t frame = 0; // ImGui frame at which it was retired
};
extern std::vector<RetiredFontTexture> g_retired_font_textures;

// Per-frame upkeep; both render callbacks call it first.
void update_cjk_font();
// `pixel_size` 0: the current text size (`fsize`, or 16).
void start_font_build(FontSlot& slot, bool full_set, bool label_only, float pixel_size = 0.0f);
void finish_font_build(FontSlot& slot);
// Lets go of everything of the slot; its active atlas is retired for three frames. A build still
// running is waited for at most k_font_release_wait_ms, then handed to a list that frees it once its
// thread has ended (a frame never waits for a whole build).
void release_font_slot(FontSlot& slot);
constexpr uint32_t k_font_release_wait_ms = 20;
void retire_font_texture(std::unique_ptr<FontBuild> atlas, void* view);
void release_retired_font_textures(bool force);
// Builds whose slot let them go while their thread still ran.
size_t pending_font_build_count();

// The build thread's routine (argument: the FontBuild).
void run_font_build(void* build);
// Tests: runs first on every build thread (to hold a build while a test lets go of its slot).
extern void (*g_font_build_hook)();

// In combat, while a fight is active or inside the auto-hide delay.
bool is_ui_busy();
// The Chinese font is wanted for the interface: `lang` 3, or 0 with a Chinese Windows interface.
bool chinese_interface_wanted();
// The Chinese font at `fsize`, the one a meter window draws its own texts in: the active slot's font
// when the Chinese interface is wanted or a CJK name was seen; null otherwise.
ImFont* chinese_font_to_push();
// The same characters at the interface's size: what the render callbacks push around all drawing,
// for everything that reads at the loader font's size whatever `fsize` says (the options, player and
// deaths windows, the loader's tab, the tooltips of the meter's header); null while
// chinese_font_to_push() is null.
ImFont* chinese_interface_font();
// The size of the interface's text: the loader's default font, 16 pixels before there is one.
float interface_font_size();
// The language choice's label font: starts slot 2's build when it has none at the current size; the
// font once it exists, else null.
ImFont* chinese_label_font();
// The same at `pixel_size`, the size of the text the row is drawn among.
ImFont* chinese_label_font(float pixel_size);
// The options window closed: the label slot's font and atlas are let go of.
void release_chinese_label_font();

// [SECTION] Embedded font registry

struct FontRegistryEntry {
    const char* key;
    std::string id; // "QEL_FONT_" + key in capitals: the id registered with the loader
    const char* label;
    const char* group;
    const unsigned char* data;
    size_t data_size;
    ImFont* font = nullptr;     // delivered by the loader
    float registered_size = 0;  // 0 while not registered
    uint8_t registered = 0;
};

struct FontChoice {
    const char* key;
    const char* label;
    const char* group;
};

extern std::vector<FontRegistryEntry> g_font_registry;
extern std::vector<FontChoice> g_font_choices;

void build_font_lists();
// A font setting's font: null for "", "nexus" and "same"; the loader's own three for "meno",
// "menobig" and "fira"; else the embedded font of that key (null until delivered).
ImFont* find_font_by_name(const char* name);
// Registers the font with the loader on first use and resizes it when `fsize` changed.
ImFont* get_embedded_font(const char* key);
void on_font_loaded(const char* id, ImFont* font);
void release_registered_font(FontRegistryEntry& entry);
// Options window closed: every registered font except those of `font`, `fnum` and `fhead`.
void release_fonts_not_in_use();

// [SECTION] Big number font

// The compact view's big number in a font built at its size rather than a text-sized one drawn
// larger. `number_font` is the number font's setting (`fnum`, or `font` for "same"): an embedded
// font's key gives that face; any other value, the loader's own fonts among them, Fira Sans, the
// face of the loader's interface font. Registered with the loader under "QEL_FONT_BIG_" and the key,
// at the largest size (whole pixels) asked for in this or the last frame, so that two compact
// windows of different heights share it without a resize every frame. Null until delivered.
ImFont* get_big_number_font(const char* number_font, float pixel_size);
void release_big_number_font();

// [SECTION] Glyph coverage

// How much of its fill colour a glyph of `font` drawn `drawn_size` pixels tall shows on the screen,
// 0 to 1: the coverage of its atlas texels as the GPU samples them (bilinearly) at that size, the
// 90th percentile over every pixel that its Latin letters, digits and a number's marks touch, at
// the fractions of a pixel a line puts them at (the lesser of that and its Chinese characters'). A
// 12-px stroke or a small Chinese character never reaches its fill colour on any pixel, so a shade
// that must read aims at what is drawn. Measured once a font and size from its atlas's pixels; 1
// where they are gone and nothing was measured. Render thread only.
float glyph_coverage(const ImFont* font, float drawn_size);
// The same for the pixels of `text` laid out as ImGui draws it from a whole pixel: a text of a few
// glyphs (a rank "3.", a "-" in a cell whose stroke falls on a half pixel) reaches less than the
// font as a whole, a Chinese word more than its weakest character. The font's where its atlas keeps
// no pixels.
float text_glyph_coverage(const ImFont* font, float drawn_size, std::string_view text);

// Unload: releases every font registered with the loader, the Chinese slots and retired textures.
void release_fonts_at_unload();
