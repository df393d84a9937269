// A view drawn inside a whole meter window, as a user sees it: the design, view, language, Size and
// window size set as the options set them, the companion's text answering, the loader's fonts those
// of the sandbox (Fira Sans), and the mouse wheel turned over a place of the window.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "tests/meter/header_test_support.h"
#include "tests/support/fixtures.h"

class MeterViewFrames : public header_test::HeaderFrames {
protected:
    void SetUp() override
    {
        HeaderFrames::SetUp();
        ASSERT_TRUE(use_sandbox_loader_font(loader));
    }
    // Window 1 in design `theme` on view `tab`, `w` x `h` at Size `fsize`, language `lang`, showing
    // `text`, with the frames until the loader's fonts are delivered and laid out.
    void show(const char* theme, const char* tab, const std::string& text, float w, float h, int32_t fsize,
              int32_t lang)
    {
        std::strcpy(g_settings.theme, theme);
        std::strcpy(g_settings.tab, tab);
        g_settings.fsize = fsize;
        g_settings.lang = lang;
        g_settings.x = g_settings.y = 20;
        g_settings.w = w;
        g_settings.h = h;
        g_pos_reset_pending = g_size_reset_pending = 1;
        companion_answers(text);
        frame();
        test_loader_deliver_fonts(loader);
        frame();
        frame();
    }
    // The meter's content region drawn in the last frame, null when none.
    static ImGuiWindow* content()
    {
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && w->RootWindow &&
                std::strcmp(w->RootWindow->Name, meter_window_name(0)) == 0 && std::strstr(w->Name, "/content_"))
                return w;
        return nullptr;
    }
    // The mouse wheel turned over `at` for a few frames (`h` sideways), then let go.
    void wheel(ImVec2 at, float v, float h)
    {
        mouse = at;
        for (int i = 0; i < 6; ++i) {
            ImGui::GetIO().MouseWheel = v;
            ImGui::GetIO().MouseWheelH = h;
            frame();
        }
        ImGui::GetIO().MouseWheel = ImGui::GetIO().MouseWheelH = 0;
        frame();
    }
};
