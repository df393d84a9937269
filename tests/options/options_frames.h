// Headless frames of the options window behind the test loader: the add-on loaded with a manual
// clock, each frame draws the options step between NewFrame and Render, and every control that
// the widgets note is kept by name with its rectangle, so a test can move the mouse onto it and
// press and release the button through ImGui's input state, as a user would.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/window_records.h"
#include "options/options_frame.h"
#include "platform/clock.h"
#include "tests/support/fixtures.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"

class OptionsFrames : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        load();
        current() = this;
        g_option_item_receiver = [](const char* name, ImVec2 min, ImVec2 max) {
            current()->items[name] = ImRect(min, max);
        };
        ImGui::SetCurrentContext(loader->context);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = 13;
        io.KeyMap[ImGuiKey_Backspace] = 8;
        io.KeyMap[ImGuiKey_A] = 65;
    }
    void TearDown() override
    {
        g_option_item_receiver = nullptr;
        current() = nullptr;
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = false;
        LoadedAddon::TearDown();
    }
    static OptionsFrames*& current()
    {
        static OptionsFrames* f = nullptr;
        return f;
    }

    // One frame of the options step (or of `draw`), 16 ms after the last one.
    void frame(void (*draw)() = draw_options_window)
    {
        items.clear();
        platform::manual_clock().advance(16);
        ImGui::SetCurrentContext(loader->context);
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = mouse_down;
        for (bool& k : io.KeysDown)
            k = false;
        if (key >= 0)
            io.KeysDown[key] = true;
        for (char c : typed)
            io.AddInputCharacter(static_cast<unsigned char>(c));
        typed.clear();
        key = -1;
        ImGui::NewFrame();
        draw();
        ImGui::Render();
        ImGuiContext& g = *GImGui;
        EXPECT_EQ(g.ColorStack.Size, 0) << "a colour was left pushed";
        EXPECT_EQ(g.StyleVarStack.Size, 0) << "a style value was left pushed";
        EXPECT_EQ(g_active_window, 0) << "a window was left swapped in";
        EXPECT_EQ(g.CurrentWindowStack.Size, 0);
    }
    void frames(int n, void (*draw)() = draw_options_window)
    {
        for (int i = 0; i < n; ++i)
            frame(draw);
    }

    bool has(const std::string& name) const { return items.count(name) != 0; }
    ImVec2 centre(const std::string& name)
    {
        EXPECT_TRUE(has(name)) << name << " was not drawn";
        const ImRect r = items[name];
        // Near the left end: a slider's rectangle includes its label on the right.
        return ImVec2(r.Min.x + std::min((r.Max.x - r.Min.x) / 2, 12.0f), (r.Min.y + r.Max.y) / 2);
    }
    // Moves onto the control, presses and releases over it.
    void click(const std::string& name, bool ctrl = false) { click_with(draw_options_window, name, ctrl); }
    void click_with(void (*draw)(), const std::string& name, bool ctrl = false)
    {
        // Two frames of hovering: a popup that has just opened may still move into place.
        mouse = centre(name);
        frame(draw);
        mouse = centre(name);
        frame(draw);
        ImGui::GetIO().KeyCtrl = ctrl;
        mouse_down = true;
        frame(draw);
        mouse_down = false;
        frame(draw);
        ImGui::GetIO().KeyCtrl = false;
        frame(draw); // what the click changed, drawn
    }
    // Ctrl+click into a slider or drag, types `text` over its value and presses Enter.
    void type_into(const std::string& name, const std::string& text)
    {
        click(name, true);
        typed = text;
        frame();
        key = 13;
        frame();
        frame();
    }
    // Opens the options window on `section` (the first frame places it) and lays it out.
    void open_on(int section)
    {
        g_options_open = 1;
        g_options_section = section;
        frames(2);
    }

    std::map<std::string, ImRect> items;
    ImVec2 mouse = ImVec2(-1000, -1000);
    bool mouse_down = false;
    std::string typed;
    int key = -1;
};
