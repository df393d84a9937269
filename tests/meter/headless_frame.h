// A headless ImGui frame for drawing tests: the test loader's context with a built font atlas, one
// window at a fixed place per frame, and a count of what the window's draw list received.
#pragma once
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "tools/loader/test_loader.h"

class HeadlessFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        loader = test_loader_create(true);
        g_loader_api = &loader->api;
    }
    void TearDown() override
    {
        if (in_frame)
            end_frame();
        g_loader_api = nullptr;
        test_loader_destroy(loader);
        loader = nullptr;
    }

    // NewFrame and one window "kit" at (10, 10) of the given size, without title bar or padding
    // surprises: content starts at window padding (8, 8).
    void begin_frame(ImVec2 size = ImVec2(400, 300))
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = mouse_down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(size);
        ImGui::Begin("kit", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings);
        in_frame = true;
    }
    void end_frame()
    {
        ImGui::End();
        ImGui::Render();
        in_frame = false;
    }

    static ImDrawList* draw_list() { return ImGui::GetWindowDrawList(); }
    static int vertex_count() { return draw_list()->VtxBuffer.Size; }
    // Vertices added from `from` on that carry exactly `colour`.
    static int vertices_with_colour(int from, ImU32 colour)
    {
        int n = 0;
        const ImDrawList* dl = draw_list();
        for (int i = from; i < dl->VtxBuffer.Size; ++i)
            n += dl->VtxBuffer[i].col == colour;
        return n;
    }

    TestLoader* loader = nullptr;
    ImVec2 mouse = ImVec2(-1000, -1000);
    bool mouse_down = false;
    bool in_frame = false;
};
