// Headless frames for the design art: the test loader hands out textures with a distinct non-null
// handle (its real image size), anti-aliasing is off so every shape's vertices are the shape's own
// points, and the interface time can be set.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/settings.h"
#include "meter/header_strip.h"
#include "meter/meter_window.h"
#include "tests/meter/headless_frame.h"
#include "uikit/design_art.h"
#include "uikit/image_table.h"

class ArtFrame : public HeadlessFrame {
protected:
    void SetUp() override
    {
        HeadlessFrame::SetUp();
        clear_image_texture_cache();
        saved_settings = g_settings;
        loader->make_texture = [this](const void*, size_t, uint32_t&, uint32_t&) {
            return reinterpret_cast<void*>(static_cast<uintptr_t>(++made_textures));
        };
        ImGuiStyle& style = ImGui::GetStyle();
        style.AntiAliasedFill = false;
        style.AntiAliasedLines = false;
        g_header_strip_height = g_header_title_end_x = g_header_time_x = 0;
        std::fill(std::begin(g_header_shown), std::end(g_header_shown), uint8_t{0});
    }
    void TearDown() override
    {
        if (in_frame)
            end_frame();
        g_settings = saved_settings;
        g_header_strip_height = g_header_title_end_x = g_header_time_x = 0;
        std::fill(std::begin(g_header_shown), std::end(g_header_shown), uint8_t{0});
        clear_image_texture_cache();
        HeadlessFrame::TearDown();
    }

    // A frame with the window at (10, 10) and the interface time at `t` seconds.
    void begin_at(double t, ImVec2 size = ImVec2(400, 300))
    {
        begin_frame(size);
        GImGui->Time = t;
    }

    static std::vector<ImDrawVert> vertices_from(int from)
    {
        const ImDrawList* dl = draw_list();
        return std::vector<ImDrawVert>(dl->VtxBuffer.Data + from, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
    }
    static std::vector<ImDrawVert> with_colour(const std::vector<ImDrawVert>& v, ImU32 colour)
    {
        std::vector<ImDrawVert> out;
        for (const ImDrawVert& x : v)
            if (x.col == colour)
                out.push_back(x);
        return out;
    }
    static std::vector<ImDrawVert> with_rgb(const std::vector<ImDrawVert>& v, ImU32 rgb)
    {
        std::vector<ImDrawVert> out;
        for (const ImDrawVert& x : v)
            if ((x.col & 0x00ffffffu) == rgb)
                out.push_back(x);
        return out;
    }
    // The handle the loader gave texture `id` (null when it was never asked for).
    void* texture_handle(const char* id) const
    {
        auto it = loader->textures.find(id);
        return it == loader->textures.end() ? nullptr : it->second->resource;
    }
    // Elements drawn with `texture` in the window's draw list so far.
    static unsigned elements_with_texture(void* texture)
    {
        const ImDrawList* dl = draw_list();
        unsigned n = 0;
        for (const ImDrawCmd& c : dl->CmdBuffer)
            if (c.TextureId == texture)
                n += c.ElemCount;
        return n;
    }

    Settings saved_settings;
    int made_textures = 0;
};

inline void expect_near(ImVec2 got, ImVec2 want, float tolerance = 0.01f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}
