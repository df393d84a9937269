// Fonts: the Chinese font atlases and the embedded-font registry.
//
// [SECTION] Texture factory
// [SECTION] Slot state
// [SECTION] Builds
// [SECTION] Retired textures
// [SECTION] Per-frame upkeep
// [SECTION] Callers' tests
// [SECTION] Embedded font registry
// [SECTION] Big number font
// [SECTION] Glyph coverage
// [SECTION] Unload
#include "services/fonts.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>

#include <imgui_internal.h> // ImFontBuilderIO, ImTextCharFromUtf8

#include "core/addon_state.h"
#include "core/cjk_glyphs.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "core/text_hash.h"
#include "core/ui_text.h"
#include "fonts/embedded_fonts.h"
#include "platform/clock.h"
#include "platform/gpu_texture.h"
#include "platform/system.h"
#include "platform/thread.h"

// [SECTION] Texture factory --------------------------------------------------------------------------

namespace {

class Direct3DFontTextures final : public FontTextureFactory {
public:
    void* create_texture(const unsigned char* rgba, int32_t width, int32_t height) override
    {
        return g_loader_api ? platform::create_rgba_texture(g_loader_api->swap_chain, rgba, width, height) : nullptr;
    }
    void release_texture(void* texture) override
    {
        platform::release_rgba_texture(g_loader_api ? g_loader_api->swap_chain : nullptr, texture);
    }
};

Direct3DFontTextures g_direct3d_textures;
FontTextureFactory* g_texture_factory = &g_direct3d_textures;

} // namespace

void set_font_texture_factory(FontTextureFactory* factory)
{
    g_texture_factory = factory ? factory : &g_direct3d_textures;
}

// [SECTION] Slot state -------------------------------------------------------------------------------

FontSlot g_font_slots[3] = {FontSlot("QEL_FONT_ZH"), FontSlot("QEL_FONT_ZH2"), FontSlot("QEL_FONT_ZHL")};
int32_t g_active_font_slot = -1;
int32_t g_building_font_slot = -1;
int32_t g_font_build_mode = -1;
uint64_t g_font_activated_ms = 0;
uint64_t g_font_build_failed_ms = 0;
uint64_t g_glyphs_pending_since_ms = 0;
uint8_t g_font_load_warned = 0;
uint8_t g_font_texture_warned = 0;
std::vector<RetiredFontTexture> g_retired_font_textures;

// Builds let go while their thread still ran; each is freed once its thread has ended.
static std::vector<std::unique_ptr<FontBuild>> g_orphaned_font_builds;

static constexpr char k_log_channel[] = "QEL Kestrix";
static constexpr char k_language_label[] = "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"; // 简体中文

static float current_font_size() { return g_settings.fsize != 0 ? static_cast<float>(g_settings.fsize) : 16.0f; }

float interface_font_size()
{
    if (!ImGui::GetCurrentContext())
        return 16.0f;
    const ImGuiIO& io = ImGui::GetIO();
    const ImFont* font = io.FontDefault ? io.FontDefault : io.Fonts && io.Fonts->Fonts.Size > 0 ? io.Fonts->Fonts[0] : nullptr;
    return font && font->FontSize > 0.0f ? font->FontSize : 16.0f;
}

static void log_warning_once(uint8_t& warned, const char* message)
{
    if (warned || !g_loader_api || !g_loader_api->log)
        return;
    warned = 1;
    g_loader_api->log(k_log_warning, k_log_channel, message);
}

// Frees a build at once when it has no thread or its thread ends within wait_ms; otherwise the build
// waits in the orphan list, so that its thread never works on freed memory.
static void let_go_of_build(std::unique_ptr<FontBuild> build, uint32_t wait_ms)
{
    if (!build)
        return;
    if (build->thread) {
        if (!platform::wait_thread(build->thread, wait_ms)) {
            g_orphaned_font_builds.push_back(std::move(build));
            return;
        }
        platform::close_thread(build->thread);
        build->thread = nullptr;
    }
}

static void reap_orphaned_builds(uint32_t wait_ms)
{
    auto& list = g_orphaned_font_builds;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [wait_ms](std::unique_ptr<FontBuild>& b) {
                                  if (!platform::wait_thread(b->thread, wait_ms))
                                      return false;
                                  platform::close_thread(b->thread);
                                  b->thread = nullptr;
                                  return true;
                              }),
               list.end());
}

size_t pending_font_build_count() { return g_orphaned_font_builds.size(); }

// [SECTION] Builds -----------------------------------------------------------------------------------

#if IMGUI_VERSION_NUM >= 18300
// ImGui hands every atlas the same static builder table and rewrites it on each call; two builds on
// two threads would both write it. Each build names this copy instead, taken on the render thread.
static const ImFontBuilderIO* stb_truetype_builder()
{
    static ImFontBuilderIO table = *ImFontAtlasGetBuilderForStbTruetype();
    return &table;
}
#endif

void (*g_font_build_hook)() = nullptr;

void run_font_build(void* arg)
{
    if (g_font_build_hook)
        g_font_build_hook();
    FontBuild& build = *static_cast<FontBuild*>(arg);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    const bool built = build.atlas.Build();
    if (built)
        build.atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    build.state.exchange(built && pixels && width > 0 && height > 0 ? 2 : 3);
}

void start_font_build(FontSlot& slot, bool full_set, bool label_only, float pixel_size)
{
    // An earlier build of the slot is let go of without waiting; its thread finishes on its own.
    let_go_of_build(std::move(slot.building), 0);

    std::bitset<65536> wanted;
    auto add = [&wanted](uint32_t cp) {
        if (cp <= 0xFFFF)
            wanted.set(cp);
    };
    static constexpr uint32_t k_base_ranges[][2] = {
        {0x0020, 0x024F}, {0x2000, 0x206F}, {0x2190, 0x21FF}, {0x3000, 0x303F}, {0xFF00, 0xFFEF},
    };
    for (const auto& r : k_base_ranges)
        for (uint32_t cp = r[0]; cp <= r[1]; ++cp)
            wanted.set(cp);
    if (label_only) {
        for_each_code_point(k_language_label, add);
    } else {
        if (full_set)
            for (size_t i = 0; i < k_chinese_text_table_size; ++i)
                for_each_code_point(k_chinese_text_table[i].text, add);
        if (g_glyph_lock_ready.load()) {
            std::lock_guard<std::mutex> lock(g_glyph_lock);
            for (uint32_t cp = 0x2E80; cp <= 0xFFFF; ++cp)
                if (g_requested_glyphs[cp >> 3] >> (cp & 7) & 1)
                    wanted.set(cp);
            g_glyph_rebuild_pending.exchange(0);
        }
    }

    auto build = std::make_unique<FontBuild>();
    for (uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
        if (!wanted.test(cp))
            continue;
        uint32_t last = cp;
        while (last < 0xFFFF && wanted.test(last + 1))
            ++last;
        build->glyph_ranges.push_back(static_cast<ImWchar>(cp));
        build->glyph_ranges.push_back(static_cast<ImWchar>(last));
        cp = last;
    }
    build->glyph_ranges.push_back(0);

    const float size = pixel_size > 0.0f ? pixel_size : current_font_size();
    build->config = ImFontConfig();
    build->config.FontDataOwnedByAtlas = false;
    build->config.OversampleH = 1;
    build->config.OversampleV = 1;
    build->config.PixelSnapH = true;

    // The interface's size is asked on the render thread, before the build's thread starts.
    const float interface_size = label_only ? size : interface_font_size();
    if (!label_only) {
        slot.font = nullptr;
        slot.interface_font = nullptr;
    }
    slot.build_requested = 1;
    slot.pixel_size = size;
    slot.interface_size = interface_size;
    slot.build_start = platform::tick_ms64();

    build->atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
#if IMGUI_VERSION_NUM >= 18300
    build->atlas.FontBuilderIO = stb_truetype_builder();
#endif
    // The font data stays in the add-on's read-only data: the atlas neither copies nor frees it.
    build->atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(k_cjk_font), static_cast<int>(k_cjk_font_size),
                                      size, &build->config, build->glyph_ranges.data());
    // Tooltips read at the interface's size at every `fsize`: built there, not scaled from the meter's
    // size, which leaves a 12-pixel font's thin strokes soft and dim at 16.
    if (interface_size != size)
        build->atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(k_cjk_font), static_cast<int>(k_cjk_font_size),
                                          interface_size, &build->config, build->glyph_ranges.data());
    build->state.store(1);
    FontBuild* raw = build.get();
    slot.building = std::move(build);
    raw->thread = platform::start_thread(run_font_build, raw);
    if (!raw->thread)
        run_font_build(raw); // no thread to be had: build here, on the render thread
}

void finish_font_build(FontSlot& slot)
{
    if (!slot.building)
        return;
    const int32_t state = slot.building->state.load();
    if (state != 2 && state != 3)
        return;
    std::unique_ptr<FontBuild> build = std::move(slot.building);
    if (build->thread) {
        platform::wait_thread(build->thread, platform::k_wait_forever); // it has already ended
        platform::close_thread(build->thread);
        build->thread = nullptr;
    }
    void* view = nullptr;
    if (state == 2) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        build->atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        if (pixels && width > 0 && height > 0)
            view = g_texture_factory->create_texture(pixels, width, height);
        // The texture holds its colours now; its coverage stays, a quarter of them, for what the
        // glyphs of each text show of a shade on the screen (services' glyph coverage reads it).
        if (build->atlas.TexPixelsAlpha8) {
            IM_FREE(build->atlas.TexPixelsRGBA32);
            build->atlas.TexPixelsRGBA32 = nullptr;
        } else {
            build->atlas.ClearTexData();
        }
    }
    build->state.store(0);
    if (!view) {
        log_warning_once(g_font_texture_warned, "Chinese font: could not create the font texture.");
        return; // the build is freed here; the slot keeps no font
    }
    build->atlas.TexID = static_cast<ImTextureID>(view);
    build->texture = view;
    if (slot.active)
        retire_font_texture(std::move(slot.active), nullptr);
    slot.active = std::move(build);
    slot.font = slot.active->atlas.Fonts.Size > 0 ? slot.active->atlas.Fonts[0] : nullptr;
    slot.interface_font = slot.active->atlas.Fonts.Size > 1 ? slot.active->atlas.Fonts[1] : slot.font;
}

void release_font_slot(FontSlot& slot)
{
    let_go_of_build(std::move(slot.building), k_font_release_wait_ms);
    if (slot.active)
        retire_font_texture(std::move(slot.active), nullptr);
    slot.font = nullptr;
    slot.interface_font = nullptr;
    slot.build_requested = 0;
    slot.pixel_size = 0;
    slot.interface_size = 0;
}

// [SECTION] Retired textures -------------------------------------------------------------------------

static int32_t current_frame() { return ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0; }

void retire_font_texture(std::unique_ptr<FontBuild> atlas, void* view)
{
    if (!view && atlas)
        view = atlas->texture;
    if (!atlas && !view)
        return;
    g_retired_font_textures.push_back({std::move(atlas), view, current_frame()});
}

void release_retired_font_textures(bool force)
{
    const int32_t frame = current_frame();
    auto& list = g_retired_font_textures;
    // Draw data already handed to the renderer may name a replaced texture for up to two more frames.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](RetiredFontTexture& r) {
                                  if (!force && frame - r.frame <= 2)
                                      return false;
                                  if (r.view)
                                      g_texture_factory->release_texture(r.view);
                                  r.atlas.reset();
                                  return true;
                              }),
               list.end());
}

// [SECTION] Per-frame upkeep -------------------------------------------------------------------------

static bool elapsed_at_least(uint64_t now, uint64_t since, uint64_t ms) { return now >= since && now - since >= ms; }

static void release_chinese_slots()
{
    release_font_slot(g_font_slots[0]);
    release_font_slot(g_font_slots[1]);
    g_active_font_slot = -1;
    g_building_font_slot = -1;
    g_font_build_mode = -1;
}

void update_cjk_font()
{
    if (!g_loader_api)
        return;
    release_retired_font_textures(false);
    reap_orphaned_builds(0);
    for (FontSlot& slot : g_font_slots)
        finish_font_build(slot);

    const int32_t full = chinese_interface_wanted() ? 1 : 0;
    if (!full && !g_cjk_seen.load()) {
        if (g_active_font_slot >= 0 || g_building_font_slot >= 0)
            release_chinese_slots(); // slot 2 belongs to the options and stays
        return;
    }

    const uint64_t now = platform::tick_ms64();
    bool may_decide = true;
    if (g_building_font_slot >= 0) {
        FontSlot& building = g_font_slots[g_building_font_slot];
        if (building.font) {
            if (g_active_font_slot >= 0)
                release_font_slot(g_font_slots[g_active_font_slot]);
            g_active_font_slot = g_building_font_slot;
            g_building_font_slot = -1;
            g_font_activated_ms = now;
        } else if (g_active_font_slot >= 0 && !building.has_build_thread() && !building.building) {
            release_font_slot(building); // the rebuild ended without a font: keep the active one
            g_building_font_slot = -1;
            g_font_build_failed_ms = now;
        } else {
            may_decide = false; // still building, or nothing active to fall back on
        }
    }

    const float size = current_font_size();
    const bool pending = g_glyph_rebuild_pending.load() != 0;
    if (pending && g_glyphs_pending_since_ms == 0)
        g_glyphs_pending_since_ms = now;
    else if (!pending)
        g_glyphs_pending_since_ms = 0;

    bool rebuild = false;
    if (may_decide) {
        if (g_active_font_slot < 0 || g_font_build_mode < full || g_font_slots[g_active_font_slot].pixel_size != size ||
            g_font_slots[g_active_font_slot].interface_size != interface_font_size())
            rebuild = true;
        else if (pending)
            // New names in a fight wait: a build every few seconds would cost more than late glyphs.
            rebuild = !is_ui_busy() || (elapsed_at_least(now, g_glyphs_pending_since_ms, 20000) &&
                                        elapsed_at_least(now, g_font_activated_ms, 60000));
    }
    if (rebuild && g_active_font_slot >= 0 && g_font_build_failed_ms != 0 &&
        !elapsed_at_least(now, g_font_build_failed_ms, 60000))
        rebuild = false;

    if (rebuild) {
        const int32_t next = g_active_font_slot == 0 ? 1 : 0;
        if (g_font_build_mode < 0 || g_font_build_mode < full)
            g_font_build_mode = full;
        start_font_build(g_font_slots[next], g_font_build_mode == 1, false);
        g_building_font_slot = next;
        g_glyphs_pending_since_ms = 0;
    }

    if (g_active_font_slot < 0 && g_building_font_slot >= 0 &&
        elapsed_at_least(now, g_font_slots[g_building_font_slot].build_start, 10001))
        log_warning_once(g_font_load_warned, "Chinese font did not load - the add-on stays in English.");
}

// [SECTION] Callers' tests ---------------------------------------------------------------------------

bool is_ui_busy()
{
    if (g_in_combat)
        return true;
    if (g_game_running ? g_fight_active != 0 : g_view_fight_running != 0)
        return true;
    return platform::tick_ms64() < g_auto_hide_until_ms;
}

bool chinese_interface_wanted()
{
    const int32_t lang = g_settings.lang;
    if (lang == 3)
        return true;
    if (lang != 0)
        return false;
    if (g_ui_language_chinese < 0)
        g_ui_language_chinese = platform::ui_language() == platform::UiLanguage::chinese ? 1 : 0;
    return g_ui_language_chinese == 1;
}

bool chinese_atlas_active()
{
    return g_active_font_slot >= 0 && g_font_slots[g_active_font_slot].font != nullptr;
}

ImFont* chinese_font_to_push()
{
    if (!chinese_atlas_active())
        return nullptr;
    if (!g_cjk_seen.load() && !chinese_interface_wanted())
        return nullptr;
    return g_font_slots[g_active_font_slot].font;
}

ImFont* chinese_interface_font()
{
    return chinese_font_to_push() ? g_font_slots[g_active_font_slot].interface_font : nullptr;
}

ImFont* chinese_label_font() { return chinese_label_font(current_font_size()); }

ImFont* chinese_label_font(float pixel_size)
{
    FontSlot& slot = g_font_slots[2];
    // While a build runs its font is what there is; a size that changed meanwhile gets the next build.
    if (!slot.building && (!slot.build_requested || slot.pixel_size != pixel_size))
        start_font_build(slot, false, true, pixel_size);
    return slot.font;
}

void release_chinese_label_font() { release_font_slot(g_font_slots[2]); }

// [SECTION] Embedded font registry -------------------------------------------------------------------

std::vector<FontRegistryEntry> g_font_registry;
std::vector<FontChoice> g_font_choices;
// Handed by pointer with every registration; the loader may read it after the call returns.
static ImFontConfig g_font_config;

static const FontChoice k_loader_font_choices[4] = {
    {"nexus", "Standard (Nexus)", "nexus"},
    {"meno", "Menomonia (GW2)", "nexus"},
    {"menobig", "Menomonia gro\xC3\x9F", "nexus"},
    {"fira", "Fira Sans (Nexus)", "nexus"},
};

void build_font_lists()
{
    if (!g_font_registry.empty())
        return;
    g_font_registry.reserve(k_embedded_font_count);
    for (const EmbeddedFontRow& row : k_embedded_fonts) {
        FontRegistryEntry e;
        e.key = row.key;
        e.id = "QEL_FONT_";
        for (const char* c = row.key; *c; ++c)
            e.id += (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
        e.label = row.label;
        e.group = row.group;
        e.data = row.data;
        e.data_size = row.size();
        g_font_registry.push_back(std::move(e));
    }
    g_font_choices.assign(std::begin(k_loader_font_choices), std::end(k_loader_font_choices));
    for (const char* group : {"klar", "schmal", "gaming", "fantasy", "fun", "pixel"})
        for (const EmbeddedFontRow& row : k_embedded_fonts)
            if (std::strcmp(row.group, group) == 0)
                g_font_choices.push_back({row.key, row.label, row.group});
}

ImFont* find_font_by_name(const char* name)
{
    if (!name || !*name || std::strcmp(name, "nexus") == 0 || std::strcmp(name, "same") == 0)
        return nullptr;
    const bool meno = std::strcmp(name, "meno") == 0;
    const bool menobig = std::strcmp(name, "menobig") == 0;
    const bool fira = std::strcmp(name, "fira") == 0;
    if (meno || menobig || fira) {
        if (!g_nexus_link && g_loader_api && g_loader_api->data_link_get)
            g_nexus_link = static_cast<const LoaderLinkBlock*>(g_loader_api->data_link_get("DL_NEXUS_LINK"));
        if (!g_nexus_link)
            return nullptr;
        return meno ? g_nexus_link->font : menobig ? g_nexus_link->font_big : g_nexus_link->font_ui;
    }
    return get_embedded_font(name);
}

ImFont* get_embedded_font(const char* key)
{
    if (!key)
        return nullptr;
    // The meter window looks fonts up before the options ever built the lists.
    build_font_lists();
    FontRegistryEntry* entry = nullptr;
    for (FontRegistryEntry& e : g_font_registry)
        if (std::strcmp(e.key, key) == 0) {
            entry = &e;
            break;
        }
    if (!entry)
        return nullptr;
    const float size = current_font_size();
    if (entry->registered) {
        if (entry->registered_size != size && g_loader_api && g_loader_api->font_resize) {
            g_loader_api->font_resize(entry->id.c_str(), size);
            entry->registered_size = size;
        }
        return entry->font;
    }
    if (!g_loader_api || !g_loader_api->font_add_from_memory)
        return nullptr;
    g_font_config = ImFontConfig();
    g_font_config.OversampleH = 2;
    g_font_config.OversampleV = 1;
    g_font_config.FontDataOwnedByAtlas = false;
    entry->registered = 1;
    entry->registered_size = size;
    g_loader_api->font_add_from_memory(entry->id.c_str(), size, entry->data, entry->data_size, on_font_loaded,
                                       &g_font_config);
    return entry->font;
}

void on_font_loaded(const char* id, ImFont* font)
{
    if (!id)
        return;
    for (FontRegistryEntry& e : g_font_registry)
        if (e.id == id)
            e.font = font;
}

void release_registered_font(FontRegistryEntry& entry)
{
    if (entry.registered && g_loader_api && g_loader_api->font_release)
        g_loader_api->font_release(entry.id.c_str(), on_font_loaded);
    entry.registered = 0;
    entry.font = nullptr;
    entry.registered_size = 0;
}

void release_fonts_not_in_use()
{
    for (FontRegistryEntry& e : g_font_registry)
        if (e.registered && std::strcmp(e.key, g_settings.font) != 0 && std::strcmp(e.key, g_settings.fnum) != 0 &&
            std::strcmp(e.key, g_settings.fhead) != 0)
            release_registered_font(e);
}

// [SECTION] Big number font -------------------------------------------------------------------------

namespace {

struct BigNumberFont {
    const FontRegistryEntry* face = nullptr; // the registry entry whose data it is built from
    std::string id;
    ImFont* font = nullptr;
    float registered_size = 0; // 0 while not registered
    int frame = -1;            // the ImGui frame of the sizes below
    float this_frame = 0, last_frame = 0;
};
BigNumberFont g_big_number_font;
ImFontConfig g_big_number_config; // handed by pointer; the loader may read it after the call

void on_big_number_font_loaded(const char* id, ImFont* font)
{
    if (id && g_big_number_font.id == id)
        g_big_number_font.font = font;
}

} // namespace

ImFont* get_big_number_font(const char* number_font, float pixel_size)
{
    BigNumberFont& b = g_big_number_font;
    build_font_lists();
    const FontRegistryEntry* face = nullptr;
    const FontRegistryEntry* fira = nullptr;
    for (const FontRegistryEntry& e : g_font_registry) {
        if (number_font && std::strcmp(e.key, number_font) == 0)
            face = &e;
        if (std::strcmp(e.key, "firasans") == 0)
            fira = &e;
    }
    if (!face)
        face = fira;
    if (!face || !g_loader_api || !g_loader_api->font_add_from_memory)
        return nullptr;
    const int frame = ImGui::GetFrameCount();
    if (frame != b.frame) {
        b.last_frame = b.frame == frame - 1 ? b.this_frame : 0.0f;
        b.this_frame = 0;
        b.frame = frame;
    }
    b.this_frame = std::max(b.this_frame, std::round(std::max(pixel_size, 1.0f)));
    const float size = std::max(b.this_frame, b.last_frame);
    if (b.registered_size > 0 && b.face != face)
        release_big_number_font();
    if (b.registered_size == 0) {
        b.face = face;
        b.id = std::string("QEL_FONT_BIG_") + (face->id.c_str() + std::strlen("QEL_FONT_"));
        g_big_number_config = ImFontConfig();
        g_big_number_config.OversampleH = 2;
        g_big_number_config.OversampleV = 1;
        g_big_number_config.FontDataOwnedByAtlas = false;
        b.registered_size = size;
        g_loader_api->font_add_from_memory(b.id.c_str(), size, face->data, face->data_size, on_big_number_font_loaded,
                                           &g_big_number_config);
    } else if (b.registered_size != size && g_loader_api->font_resize) {
        g_loader_api->font_resize(b.id.c_str(), size);
        b.registered_size = size;
    }
    return b.font;
}

void release_big_number_font()
{
    BigNumberFont& b = g_big_number_font;
    if (b.registered_size > 0 && g_loader_api && g_loader_api->font_release)
        g_loader_api->font_release(b.id.c_str(), on_big_number_font_loaded);
    b.face = nullptr;
    b.font = nullptr;
    b.registered_size = 0;
}

// [SECTION] Glyph coverage -----------------------------------------------------------------------------

namespace {

// A font's build as a measure of its pixels names it: a rebuilt atlas may hand its new glyph table
// the old one's memory, but seldom with as many glyphs packed into a texture of the same size.
struct FontBuildKey {
    const void* glyphs = nullptr;
    int glyph_count = 0;
    int tex_width = 0, tex_height = 0;
    bool operator==(const FontBuildKey&) const = default;
};
FontBuildKey build_key(const ImFont* font)
{
    const ImFontAtlas* atlas = font->ContainerAtlas;
    return FontBuildKey{font->Glyphs.Data, font->Glyphs.Size, atlas ? atlas->TexWidth : 0, atlas ? atlas->TexHeight : 0};
}

struct MeasuredCoverage {
    const ImFont* font = nullptr;
    FontBuildKey build;
    float size = 0;
    float coverage = 1;
};
// Two fonts a window (text and numbers) at a few sizes each, the Chinese fonts among them.
MeasuredCoverage g_measured_coverage[32];
int g_measured_coverage_next = 0;

// A text's coverage as measured in an earlier frame, by font, size and the text's hash.
struct MeasuredText {
    const ImFont* font = nullptr;
    FontBuildKey build;
    float size = 0;
    uint64_t hash = 0;
    float coverage = -1;
};
MeasuredText g_measured_texts[4096];

// Each glyph's pixels by coverage, for the texts they are pooled into (a value that changes every
// frame is new text every frame); by font, size, character and where its pen lies inside a pixel,
// in 64ths (the advances of a line's glyphs put them at a handful of places). The bins are coarse
// (four 255ths each) and read at their lower edge: a text's coverage errs on the side of a darker
// or lighter shade, never on a paler one.
constexpr int k_coverage_bins = 64;
constexpr int k_pen_steps = 64;
struct MeasuredGlyph {
    const ImFont* font = nullptr;
    FontBuildKey build;
    float size = 0;
    ImWchar c = 0;
    uint8_t pen_x = 0, pen_y = 0;
    bool valid = false;
    uint16_t pixels[k_coverage_bins] = {};
};
MeasuredGlyph g_measured_glyphs[4096];

bool same_font(const MeasuredCoverage& m, const ImFont* font)
{
    return m.font == font && m.build == build_key(font);
}

// The coverage of every pixel whose middle glyph `g`, drawn at `scale` of its atlas size with its pen
// at (`dx`, `dy`) from a whole pixel, covers, counted into `histogram` (255ths); false when the atlas
// has no pixels to read.
bool count_glyph_pixels(const ImFont* font, const ImFontGlyph& g, float scale, uint32_t (&histogram)[256],
                        float dx = 0, float dy = 0)
{
    const ImFontAtlas* atlas = font->ContainerAtlas;
    if (!atlas || atlas->TexWidth <= 0 || atlas->TexHeight <= 0)
        return false;
    const unsigned char* alpha8 = atlas->TexPixelsAlpha8;
    const unsigned int* rgba = atlas->TexPixelsRGBA32;
    if (!alpha8 && !rgba)
        return false;
    const int w = atlas->TexWidth, h = atlas->TexHeight;
    auto texel = [&](int x, int y) -> float {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        return static_cast<float>(alpha8 ? alpha8[at] : (rgba[at] >> 24));
    };
    const float x0 = g.X0 * scale + dx, x1 = g.X1 * scale + dx, y0 = g.Y0 * scale + dy, y1 = g.Y1 * scale + dy;
    if (!g.Visible || !(x1 > x0) || !(y1 > y0))
        return true;
    for (int py = static_cast<int>(std::floor(y0)); py < static_cast<int>(std::ceil(y1)); ++py)
        for (int px = static_cast<int>(std::floor(x0)); px < static_cast<int>(std::ceil(x1)); ++px) {
            // A pixel's middle, as the GPU samples the quad there.
            const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
            if (cx < x0 || cx >= x1 || cy < y0 || cy >= y1)
                continue;
            const float tx = (g.U0 + (cx - x0) / (x1 - x0) * (g.U1 - g.U0)) * static_cast<float>(w) - 0.5f;
            const float ty = (g.V0 + (cy - y0) / (y1 - y0) * (g.V1 - g.V0)) * static_cast<float>(h) - 0.5f;
            const int ix = static_cast<int>(std::floor(tx)), iy = static_cast<int>(std::floor(ty));
            const float fx = tx - static_cast<float>(ix), fy = ty - static_cast<float>(iy);
            const float top = texel(ix, iy) * (1 - fx) + texel(ix + 1, iy) * fx;
            const float bottom = texel(ix, iy + 1) * (1 - fx) + texel(ix + 1, iy + 1) * fx;
            const int value = static_cast<int>(top * (1 - fy) + bottom * fy + 0.5f);
            if (value > 0)
                ++histogram[std::min(value, 255)];
        }
    return true;
}

// The 90th percentile of the pixels counted in `bins` (`n` bins of `256 / n` 255ths each, read at
// a bin's lower edge), 0 to 1; -1 for no pixels.
template <size_t n>
float ninetieth_percentile(const uint32_t (&bins)[n])
{
    uint64_t total = 0;
    for (const uint32_t count : bins)
        total += count;
    uint64_t below = 0;
    for (size_t v = 0; v < n && total > 0; ++v) {
        below += bins[v];
        if (below * 10 >= total * 9)
            return static_cast<float>(std::max<size_t>(1, v * (256 / n))) / 255.0f;
    }
    return -1;
}

// Glyph `g`'s pixels at `scale` with its pen at (`dx`, `dy`) inside a pixel, in k_pen_steps, as
// measured before or now; null when the atlas has no pixels to read.
const MeasuredGlyph* measured_glyph(const ImFont* font, const FontBuildKey& build, const ImFontGlyph& g, float size,
                                    float scale, int dx, int dy)
{
    uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(font)) * 0x9e3779b1u;
    key = (key ^ g.Codepoint) * 0x85ebca6bu;
    const uint32_t pen = static_cast<uint32_t>(dx) << 20 | static_cast<uint32_t>(dy) << 26;
    key = (key ^ static_cast<uint32_t>(std::lround(size * 16.0f)) ^ pen) * 0xc2b2ae35u;
    MeasuredGlyph& slot = g_measured_glyphs[key >> 20];
    if (slot.valid && slot.font == font && slot.build == build && slot.size == size &&
        slot.c == g.Codepoint && slot.pen_x == dx && slot.pen_y == dy)
        return &slot;
    uint32_t histogram[256] = {};
    if (!count_glyph_pixels(font, g, scale, histogram, static_cast<float>(dx) / static_cast<float>(k_pen_steps),
                            static_cast<float>(dy) / static_cast<float>(k_pen_steps)))
        return nullptr;
    slot.font = font;
    slot.build = build;
    slot.size = size;
    slot.c = static_cast<ImWchar>(g.Codepoint);
    slot.pen_x = static_cast<uint8_t>(dx);
    slot.pen_y = static_cast<uint8_t>(dy);
    slot.valid = true;
    std::fill(std::begin(slot.pixels), std::end(slot.pixels), uint16_t{0});
    for (int v = 1; v < 256; ++v)
        slot.pixels[v * k_coverage_bins / 256] =
            static_cast<uint16_t>(std::min<uint32_t>(slot.pixels[v * k_coverage_bins / 256] + histogram[v], 0xffffu));
    return &slot;
}

// Whether every glyph of `font` at `scale` lies on whole pixels wherever a text puts it: a font built
// to snap to them (the Chinese atlas, the loader's pixel font) drawn at its own size.
bool lies_on_whole_pixels(const ImFont* font, float scale)
{
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    for (const ImFontGlyph& g : font->Glyphs)
        if (!whole(g.AdvanceX * scale) || (g.Visible && (!whole(g.X0 * scale) || !whole(g.Y0 * scale))))
            return false;
    return true;
}

// -1 when the atlas has no pixels to read. The pixels of the Latin letters and digits (and the marks
// of a meter's numbers) pooled, as a text of them shows them, at the fractions of a pixel that their
// pens reach along a line; a Chinese font's characters (a few hundred say it for its atlas) pooled
// on their own, the lesser of the two.
float measure_glyph_coverage(const ImFont* font, float drawn_size)
{
    if (!(font->FontSize > 0) || !(drawn_size > 0))
        return -1;
    const float scale = drawn_size / font->FontSize;
    const bool snapped = lies_on_whole_pixels(font, scale);
    uint32_t latin_pixels[256] = {}, cjk_pixels[256] = {};
    const int step = std::max(1, font->Glyphs.Size / 256);
    for (int i = 0; i < font->Glyphs.Size; ++i) {
        const unsigned c = font->Glyphs[i].Codepoint;
        const bool latin = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c != 0 && std::strchr("-./%", static_cast<int>(c)) != nullptr);
        const bool cjk = c >= 0x2e80 && i % step == 0;
        if (!latin && !cjk)
            continue;
        for (const float dx : {0.0f, 0.25f, 0.5f, 0.75f}) {
            if (snapped && dx > 0)
                break;
            if (!count_glyph_pixels(font, font->Glyphs[i], scale, latin ? latin_pixels : cjk_pixels, dx))
                return -1;
        }
    }
    const float latin = ninetieth_percentile(latin_pixels), cjk = ninetieth_percentile(cjk_pixels);
    if (latin < 0 && cjk < 0)
        return 1;
    return latin < 0 ? cjk : cjk < 0 ? latin : std::min(latin, cjk);
}

} // namespace

float glyph_coverage(const ImFont* font, float drawn_size)
{
    if (!font)
        return 1;
    static const MeasuredCoverage* last = nullptr; // the same font asks many times a frame
    if (last && same_font(*last, font) && last->size == drawn_size)
        return last->coverage;
    const MeasuredCoverage* any_size = nullptr;
    for (const MeasuredCoverage& m : g_measured_coverage)
        if (same_font(m, font)) {
            if (m.size == drawn_size) {
                last = &m;
                return m.coverage;
            }
            any_size = &m;
        }
    const float measured = measure_glyph_coverage(font, drawn_size);
    if (measured < 0) // an atlas without its pixels: what was measured at another size, if anything
        return any_size ? any_size->coverage : 1.0f;
    MeasuredCoverage& slot = g_measured_coverage[g_measured_coverage_next];
    g_measured_coverage_next = (g_measured_coverage_next + 1) % static_cast<int>(std::size(g_measured_coverage));
    slot = MeasuredCoverage{font, build_key(font), drawn_size, measured};
    last = &slot;
    return measured;
}

float text_glyph_coverage(const ImFont* font, float drawn_size, std::string_view text)
{
    if (!font || !(font->FontSize > 0) || !(drawn_size > 0))
        return 1;
    const uint64_t hash = fnv1a64(text) ^ static_cast<uint64_t>(text.size()) * 0x9e3779b97f4a7c15ull;
    MeasuredText& kept = g_measured_texts[(hash ^ reinterpret_cast<uintptr_t>(font) * 0x85ebca6bu ^
                                           static_cast<uint64_t>(std::lround(drawn_size * 16.0f))) %
                                          std::size(g_measured_texts)];
    const FontBuildKey build = build_key(font);
    if (kept.coverage >= 0 && kept.font == font && kept.build == build && kept.size == drawn_size && kept.hash == hash)
        return kept.coverage;
    // The text laid out as ImGui draws it: from a whole pixel (it floors a text's place), each glyph
    // from its pen, which the advances carry through fractions of a pixel. A thin stroke that falls
    // on a half pixel spreads over two rows or columns at half its coverage, and is counted so; the
    // pixels of all its glyphs pooled, as a user sees the text (a "," among digits reaches less).
    const float scale = drawn_size / font->FontSize;
    uint32_t pixels[k_coverage_bins] = {};
    float pen = 0, line = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        p += n > 0 ? n : 1;
        if (c == '\n') {
            pen = 0;
            line += drawn_size;
            continue;
        }
        if (c == '\r' || c == 0 || c > 0xffff)
            continue;
        const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
        if (!g)
            continue;
        if (c != ' ' && c != '\t' && g->Visible) {
            // Where it lies inside its pixel; a pen at the next pixel's edge lies on that one.
            const auto step = [](float at) {
                const float inside = (at - std::floor(at)) * static_cast<float>(k_pen_steps);
                return static_cast<int>(std::lround(inside)) % k_pen_steps;
            };
            const MeasuredGlyph* m = measured_glyph(font, build, *g, drawn_size, scale, step(pen), step(line));
            if (!m)
                return glyph_coverage(font, drawn_size); // an atlas without its pixels: the font's own
            for (int v = 0; v < k_coverage_bins; ++v)
                pixels[v] += m->pixels[v];
        }
        pen += g->AdvanceX * scale;
    }
    const float pooled = ninetieth_percentile(pixels);
    const float coverage = pooled < 0 ? glyph_coverage(font, drawn_size) : pooled;
    kept = MeasuredText{font, build, drawn_size, hash, coverage};
    return coverage;
}

// [SECTION] Unload -----------------------------------------------------------------------------------

void release_fonts_at_unload()
{
    for (FontRegistryEntry& e : g_font_registry)
        if (e.registered)
            release_registered_font(e);
    release_big_number_font();
    for (FontSlot& slot : g_font_slots)
        release_font_slot(slot);
    g_active_font_slot = -1;
    g_building_font_slot = -1;
    g_font_build_mode = -1;
    g_glyphs_pending_since_ms = 0;
    g_font_build_failed_ms = 0;
    release_retired_font_textures(true);
    // A build thread still running after this wait keeps its build: freeing it under the thread
    // would be worse than the leak.
    for (int round = 0; round < 60 && !g_orphaned_font_builds.empty(); ++round)
        reap_orphaned_builds(50); // up to 3 s in all

    for (auto& build : g_orphaned_font_builds)
        static_cast<void>(build.release());
    g_orphaned_font_builds.clear();
}
