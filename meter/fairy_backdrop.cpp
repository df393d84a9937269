// The fairy design's backdrop.
//
// [SECTION] Placement
// [SECTION] Under the header
// [SECTION] Over the header
#include "meter/fairy_backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <imgui_internal.h>

#include "core/settings.h"
#include "core/window_records.h"
#include "meter/meter_window.h"
#include "uikit/design_art.h"
#include "uikit/image_table.h"
#include "views/bars_view.h"

namespace {

constexpr float k_two_pi = 6.28318530718f;
constexpr uint32_t k_pink = 0xdca8ffu;       // 0xBBGGRR
constexpr uint32_t k_light_blue = 0xffd09eu; // 0xBBGGRR

bool compact_view() { return std::strcmp(g_settings.tab, "compact") == 0; }

// The window rectangle and the body below the header strip, as ImGui placed the window this frame.
struct BodyPlace {
    float px, py, w, h;
    float s;  // header strip height, 0 in the compact view
    float hb; // body height
};

BodyPlace body_place()
{
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    BodyPlace b{pos.x, pos.y, size.x, size.y, 0.0f, 0.0f};
    b.s = compact_view() ? 0.0f : std::floor(ImGui::GetFontSize() + 9.0f);
    b.hb = b.h - b.s;
    return b;
}

// Seeds are start + i * step with 32-bit wrap-around.
float element_random(uint32_t start, uint32_t i, uint32_t step) { return fairy_random(start + i * step); }

uint32_t byte_of(float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); }

// A star or a fairy fades out over this distance from a text and is gone where it would touch one.
constexpr float k_fade_gap = 10.0f;

// The texts of the window, sorted by their tops, and the tallest one's height: an element looks only
// at the texts whose rows come within k_fade_gap of it, as a window of rows has hundreds of texts.
struct TextsByTop {
    std::vector<ScreenBox> boxes;
    float tallest = 0.0f;

    void sort()
    {
        std::sort(boxes.begin(), boxes.end(), [](const ScreenBox& a, const ScreenBox& b) { return a.min.y < b.min.y; });
        tallest = 0.0f;
        for (const ScreenBox& text : boxes)
            tallest = std::max(tallest, text.max.y - text.min.y);
    }
};

// How much of an element at `box` shows beside the texts: 0 where it would touch one, 1 from
// k_fade_gap on.
float clear_of_texts(const ScreenBox& box, const TextsByTop& texts)
{
    const float from_top = box.min.y - k_fade_gap - texts.tallest;
    auto text = std::lower_bound(texts.boxes.begin(), texts.boxes.end(), from_top,
                                 [](const ScreenBox& t, float y) { return t.min.y < y; });
    float gap = k_fade_gap;
    for (; text != texts.boxes.end() && text->min.y < box.max.y + k_fade_gap && gap > 0.0f; ++text)
        gap = std::min(gap, box.gap(*text));
    return gap / k_fade_gap;
}

// The glitter, drawn under the texts once they are known: the window's list split in two channels
// before the header and the content, the glitter's filled after them (render thread only). The
// window's own splitter is not taken: a view drawing into that list may split it for rows of its own.
// It keeps no memory between frames: that comes from the loader's allocator, which a static must not
// hold past the add-on's unload.
ImDrawListSplitter g_glitter_splitter;
ImDrawList* g_glitter_list = nullptr;

} // namespace

// [SECTION] Placement

float fairy_random(uint32_t seed) { return static_cast<float>(fairy_hash(seed)) / 16777215.0f; }

ImVec4 fairy_cover_uv(ImVec2 size, float picture_width, float picture_height)
{
    const float a = size.x / std::max(size.y, 1.0f);
    const float b = picture_width / picture_height;
    if (a > b) {
        const float v0 = (1.0f - b / a) / 2.0f;
        return ImVec4(0.0f, v0, 1.0f, v0 + b / a);
    }
    const float u0 = (1.0f - a / b) / 2.0f;
    return ImVec4(u0, 0.0f, u0 + a / b, 1.0f);
}

int32_t fairy_glitter_count(float width, float height)
{
    return static_cast<int32_t>(std::clamp(width * height / 9000.0f, 8.0f, 40.0f));
}

// [SECTION] Under the header

static void draw_background_picture(ImDrawList* dl, const BodyPlace& b)
{
    LoaderTexture* tex = get_embedded_texture("QEL_FAIRY_BG", k_fairy_background_jpg, k_fairy_background_jpg_size);
    if (!tex || !tex->resource || tex->width == 0 || tex->height == 0)
        return;
    const ImVec4 uv = fairy_cover_uv(ImVec2(b.w, b.hb), static_cast<float>(tex->width), static_cast<float>(tex->height));
    const uint32_t grey = byte_of(std::trunc(static_cast<float>(g_settings.fy_br) / 100.0f * 255.0f));
    const uint32_t alpha = byte_of(std::trunc(g_settings.opacity * 255.0f));
    dl->AddImage(reinterpret_cast<ImTextureID>(tex->resource), ImVec2(b.px, b.py + b.s), ImVec2(b.px + b.w, b.py + b.h),
                 ImVec2(uv.x, uv.y), ImVec2(uv.z, uv.w), IM_COL32(grey, grey, grey, alpha));
    note_fairy_picture(ImVec2(b.px, b.py + b.s), ImVec2(b.px + b.w, b.py + b.h), uv, IM_COL32(grey, grey, grey, alpha));
}

// The stars keep clear of `texts`.
static void draw_glitter(ImDrawList* dl, const BodyPlace& b, double t, const TextsByTop& texts)
{
    static constexpr uint32_t k_colours[3] = {0xffdca8ffu, 0xffffd09eu, 0xffffffffu};
    const float L = b.px + 4.0f, T = b.py + b.s + 4.0f, W = b.w - 8.0f, H = b.hb - 8.0f;
    const int32_t n = fairy_glitter_count(W, H);
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
        float rx = element_random(0xcc623a9bu, i, 0xdaa66d13u);
        const float ry = element_random(0x81af14c1u, i, 0x17156075u);
        const float rs = element_random(0xdaa66d13u, i, 0xcc623a9bu);
        const float rp = element_random(0x9e3779b1u, i, 0x538453d7u);
        const float rq = element_random(0x17156075u, i, 0x08d12dfdu);
        // Two of every three stars keep to the side bands, clear of the names and values.
        if (i % 3 != 0)
            rx = rx < 0.5f ? rx * 0.3f : (rx - 0.5f) * 0.6f + 0.7f;
        const ImVec2 centre(L + 6.0f + rx * (W - 12.0f), T + 6.0f + ry * (H - 12.0f));
        const float u = static_cast<float>(std::sin(k_two_pi * t / (rp * 3.0 + 3.0) + rq * k_two_pi)) * 0.5f + 0.5f;
        const float e = (3.0f - 2.0f * u) * u * u;
        const float size = rs * 2.2f + 1.3f, reach = 1.6f * size; // draw_sparkle's rays
        const float clear = clear_of_texts(
            ScreenBox{ImVec2(centre.x - reach, centre.y - reach), ImVec2(centre.x + reach, centre.y + reach)}, texts);
        draw_sparkle(dl, centre, size, k_colours[i % 3], (e * e * 0.85f + 0.15f) * 0.85f * clear);
    }
}

// The texts of `w` and of its child windows, as drawn up to now.
static void collect_window_texts(const ImGuiWindow* w, std::vector<ScreenBox>& out)
{
    collect_text_boxes(w->DrawList, out);
    for (const ImGuiWindow* child : w->DC.ChildWindows)
        if (child->Active)
            collect_window_texts(child, out);
}

static void draw_flying_fairies(ImDrawList* dl, const BodyPlace& b, double t, const TextsByTop& texts)
{
    static constexpr uint32_t k_tints[3] = {0xffffffffu, 0xfff0dcffu, 0xffffebdcu};
    const float L = b.px + 8.0f, T = b.py + b.s + 8.0f, W = b.w - 16.0f, H = b.hb - 16.0f;
    if (W < 40.0f || H < 40.0f)
        return;
    const float S = std::clamp(std::min(W, H) * 0.13f, 16.0f, 34.0f);
    for (uint32_t i = 0; i < static_cast<uint32_t>(g_settings.fy_n); ++i) {
        const double a = element_random(0x9e3779b1u, i, 0x17156075u) * 0.025 + 0.06;
        const double bb = element_random(0x3c6ef362u, i, 0x538453d7u) * 0.03 + 0.085;
        const double p = element_random(0xdaa66d13u, i, 0xcc623a9bu) * k_two_pi;
        const double q = element_random(0x78dde6c4u, i, 0x08d12dfdu) * k_two_pi;
        auto X = [&](double tau) { return 0.5 + 0.4 * std::sin(a * tau + p) + 0.05 * std::sin(2.7 * a * tau + q); };
        auto Y = [&](double tau) { return 0.5 + 0.34 * std::sin(bb * tau + q) + 0.06 * std::cos(1.9 * a * tau + p); };
        const ImVec2 pos(L + S + static_cast<float>(X(t)) * (W - 2 * S), T + S + static_cast<float>(Y(t)) * (H - 2 * S));
        const double dx = X(t + 0.5) - X(t), dy = Y(t + 0.5) - Y(t);
        float tilt = std::clamp(static_cast<float>(dy * 18.0), -0.35f, 0.35f);
        const uint8_t mirrored = dx < 0 ? 1 : 0;
        if (mirrored)
            tilt = -tilt;
        const float v = static_cast<float>(std::cos(3.4557521 * t + 2.1 * i)) * 0.5f + 0.5f;
        const ScreenBox box = fairy_sprite_box(pos, S, std::abs(tilt), mirrored);
        draw_fairy_sprite(dl, pos, S, (3.0f - 2.0f * v) * v * v, tilt, mirrored, k_tints[i % 3],
                          0.4f * clear_of_texts(box, texts));
    }
}

void draw_fairy_backdrop(const MeterPalette& palette)
{
    if (!palette.fairy)
        return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const BodyPlace b = body_place();
    // The body, not the window's own clip rectangle: that one stops half a padding short of the side
    // edges, where the body background would show.
    dl->PushClipRect(ImVec2(b.px, b.py + b.s), ImVec2(b.px + b.w, b.py + b.h), false);
    draw_background_picture(dl, b);
    dl->PopClipRect();
    // A star may lie anywhere in the body, and under a light text on the dimmed picture that text no
    // longer reads; the views draw theirs into child windows, drawn over this list: the glitter waits
    // for all of them and goes between the picture and the rest of this list.
    // A split left open by a frame that never reached the fairies is forgotten with that frame (the
    // list has taken its open channel as its own).
    g_glitter_splitter.ClearFreeMemory();
    g_glitter_list = nullptr;
    if (g_settings.fy_gl) {
        g_glitter_splitter.Split(dl, 2);
        g_glitter_splitter.SetCurrentChannel(dl, 1);
        g_glitter_list = dl;
    }
}

void draw_fairy_flyers(const MeterPalette& palette)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool glitter = g_glitter_list == dl;
    const bool fairies = palette.fairy && g_settings.fy_hbf && g_settings.fy_n > 0 && !compact_view();
    if (!glitter && !fairies)
        return;
    static TextsByTop texts; // render thread only; keeps its capacity
    texts.boxes.clear();
    collect_window_texts(ImGui::GetCurrentWindow(), texts.boxes);
    texts.sort();
    const BodyPlace b = body_place();
    const ImVec2 body_min(b.px, b.py + b.s), body_max(b.px + b.w, b.py + b.h);
    const double t = ImGui::GetTime();
    if (glitter) {
        g_glitter_splitter.SetCurrentChannel(dl, 0);
        dl->PushClipRect(body_min, body_max, false);
        draw_glitter(dl, b, t, texts);
        dl->PopClipRect();
        g_glitter_splitter.Merge(dl);
        g_glitter_splitter.ClearFreeMemory();
        g_glitter_list = nullptr;
    }
    if (fairies) {
        dl->PushClipRect(body_min, body_max, false);
        draw_flying_fairies(dl, b, t, texts);
        dl->PopClipRect();
    }
}

// [SECTION] Over the header

void draw_fairy_overlay(const MeterPalette& palette)
{
    if (!palette.fairy || compact_view())
        return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const BodyPlace b = body_place();
    const float t = static_cast<float>(ImGui::GetTime());
    // The glow spills past the window edges; the window's own clip would cut it.
    dl->PushClipRect(ImVec2(b.px - 40.0f, b.py - 40.0f), ImVec2(b.px + b.w + 40.0f, b.py + b.h + 40.0f), false);
    const float g = std::sin(0.9f * t) * 0.15f + 0.85f;
    const uint32_t a1 = byte_of(std::trunc(0.1f * g * 255.0f)) << 24;
    const uint32_t a2 = byte_of(std::trunc(0.85f * g * 255.0f)) << 24;
    const uint32_t a3 = byte_of(std::trunc(0.35f * g * 255.0f)) << 24;
    const ImVec2 m(b.px + 2.5f, b.py + b.s + 2.5f), n(b.px + b.w - 2.5f, b.py + b.h - 2.5f);
    draw_gradient_frame(dl, m, n, 6.5f, k_pink | a1, k_light_blue | a1);
    draw_gradient_frame(dl, m, n, 4.0f, k_pink | a1, k_light_blue | a1);
    draw_gradient_frame(dl, m, n, 1.4f, k_pink | a2, k_light_blue | a2);
    draw_gradient_frame(dl, ImVec2(m.x + 3.5f, m.y + 3.5f), ImVec2(n.x - 3.5f, n.y - 3.5f), 1.0f, k_pink | a3,
                        k_light_blue | a3);
    dl->PopClipRect();
    const int32_t wi = g_active_window >= 0 && g_active_window < 4 ? g_active_window : 0;
    if (g_header_shown[wi])
        draw_fairy_wings(dl, ImVec2(b.px, b.py + b.s), ImVec2(b.w, b.hb), t);
}
