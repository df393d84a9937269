// Entry points of the menus, the embedded-font registry and the side overlays that the options call,
// in their least form until the real ones are in the tree (meter/menus.h, core/fonts.h,
// meter/side_overlays.h, with the same names and types): the view combo writes `tab`, the fight and
// phase combos show their preview only, the registry is empty. Each goes when its real one lands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ImFont;

// [SECTION] Menus

void draw_view_combo(const char* id, float width);
void draw_fight_combo(const char* id, float width);
void draw_phase_combo(const char* id, float width);
// "Leeren": the statistics and the window's selections.
void reset_live_data();

// [SECTION] Fonts

struct FontRegistryEntry {
    const char* key;
    std::string id; // the id registered with the loader
    const char* label;
    const char* group;
    const unsigned char* data;
    size_t data_size;
    ImFont* font = nullptr;
    float registered_size = 0;
    uint8_t registered = 0;
};

struct FontChoice {
    const char* key;
    const char* label; // shown untranslated
    const char* group; // "nexus", "klar", "schmal", "gaming", "fantasy", "fun", else pixel and mono
};

extern std::vector<FontRegistryEntry> g_font_registry;
extern std::vector<FontChoice> g_font_choices;

void build_font_lists();
// The delivered font of a registry key, registering it with the loader first; null while none.
ImFont* get_embedded_font(const char* key);
// Null for "", "nexus" and "same"; the loader's fonts for "meno", "menobig", "fira"; else embedded.
ImFont* find_font_by_name(const char* key);
// The font of the language label slot, starting its label-only build when it has none at the
// current size; null while none is built.
ImFont* chinese_label_font();
// The label slot's font and atlas given back.
void release_chinese_label_font();
// Every registered font whose key is not `font`, `fnum` or `fhead` given back to the loader and
// marked unregistered (also without the loader's release call).
void release_fonts_not_in_use();

// In combat, while a fight is active or inside the auto-hide delay.
bool is_ui_busy();

// [SECTION] Side overlays

extern uint8_t g_side_pos_reset_pending; // the overlays take their automatic places once
extern int32_t g_summary_preview_request; // 1: show the last fight-end summary now
