// UI text lookup: German source texts to the display language, and the typography fold.
//
// [SECTION] Lookup inputs
// [SECTION] Maps
// [SECTION] Lookup
// [SECTION] Typography fold
// [SECTION] Bounded line copy
// [SECTION] Drawing
#include "core/ui_text.h"

#include <cstring>
#include <map>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "platform/system.h"

// [SECTION] Lookup inputs

int32_t g_ui_language_chinese = -1;

static int32_t g_chinese_font_forced = -1;

void set_chinese_font_active_for_test(int32_t forced) { g_chinese_font_forced = forced; }

bool chinese_font_active()
{
    if (g_chinese_font_forced >= 0) return g_chinese_font_forced != 0;
    return chinese_atlas_active();
}

static bool windows_language_is_chinese()
{
    if (g_ui_language_chinese < 0)
        g_ui_language_chinese = platform::ui_language() == platform::UiLanguage::chinese ? 1 : 0;
    return g_ui_language_chinese == 1;
}

static bool chinese_wanted()
{
    const int32_t lang = g_settings.lang;
    if (lang != 3 && lang != 0) return false;
    // The font test comes first so that the Windows language is only asked when it can matter.
    if (!chinese_font_active()) return false;
    return lang == 3 || windows_language_is_chinese();
}

// [SECTION] Maps

// std::less<> lets a lookup take the caller's text without building a std::string key.
using UiTextMap = std::map<std::string, std::string, std::less<>>;

static void fill_map(UiTextMap& map, const UiTextPair* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        map.emplace(table[i].german, fold_typography_to_ascii(table[i].text));
}

// Built on first use and kept until the process ends; the tables never change.
static const UiTextMap& chinese_map()
{
    static UiTextMap map;
    if (map.empty()) fill_map(map, k_chinese_text_table, k_chinese_text_table_size);
    return map;
}

static const UiTextMap& english_map()
{
    static UiTextMap map;
    if (map.empty()) fill_map(map, k_english_text_table, k_english_text_table_size);
    return map;
}

// [SECTION] Lookup

std::string translate(const char* german)
{
    if (!german) return std::string();
    const std::string_view key(german);
    if (chinese_wanted()) {
        const UiTextMap& zh = chinese_map();
        if (auto it = zh.find(key); it != zh.end()) return it->second;
    }
    // The window swapped in is the window being drawn, so these are its overrides and its flag.
    const LabelOverrideMap& overrides = g_live_view.label_overrides;
    if (auto it = overrides.find(key); it != overrides.end()) return it->second;
    if (const LabelOverrideMap* shared = g_live_view.design_labels.map.get())
        if (auto it = shared->find(key); it != shared->end()) return it->second;
    if (g_live_view.ui_non_german) {
        const UiTextMap& en = english_map();
        if (auto it = en.find(key); it != en.end()) return it->second;
    }
    return fold_typography_to_ascii(key);
}

std::string format_translated(const char* german_template, std::string_view first, std::string_view second)
{
    std::string out = translate(german_template);
    if (size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, first);
    if (size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, second);
    return out;
}

// [SECTION] Typography fold

// The fonts in use may lack these glyphs, so they are replaced by ASCII. Every other byte
// passes through, including incomplete sequences at the end of the text.
std::string fold_typography_to_ascii(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xCE && i + 1 < n && static_cast<unsigned char>(text[i + 1]) == 0xA3) {
            out += 'S';
            ++i;
            continue;
        }
        if (c == 0xE2 && i + 2 < n) {
            const unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
            const unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
            const char* rep = nullptr;
            if (b1 == 0x80) {
                if (b2 == 0x93 || b2 == 0x94) rep = "-";
                else if (b2 == 0xA6) rep = "...";
                else if (b2 == 0x9C || b2 == 0x9D || b2 == 0x9E) rep = "\"";
            } else if (b1 == 0x86) {
                if (b2 == 0x90) rep = "<";
                else if (b2 == 0x92) rep = ">";
            } else if (b1 == 0x89) {
                if (b2 == 0xA5) rep = ">=";
            }
            if (rep) {
                out += rep;
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

// [SECTION] Bounded line copy

void copy_line_bounded(char* dst, size_t size, const char* src)
{
    if (!dst || size == 0) return;
    size_t len = 0;
    if (src)
        while (len < size - 1 && src[len] != '\0') ++len;
    std::memcpy(dst, src ? src : "", len);
    std::memset(dst + len, 0, size - len);
    for (size_t i = 0; i < len; ++i) {
        if (dst[i] == '\r' || dst[i] == '\n') {
            dst[i] = '\0';
            break;
        }
    }
}

// [SECTION] Drawing

void draw_plain_text(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

void draw_translated_text(const char* german) { draw_plain_text(translate(german)); }
