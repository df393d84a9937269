// The add-on loaded by the test loader in gameplay, with four meter windows side by side, each
// frame drawn the way the loader draws it.
#pragma once
#include <cstdint>
#include <cstring>

#include <imgui.h>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/window_records.h"
#include "tools/loader/test_loader.h"

struct FourWindows {
    TestLoader* loader = nullptr;
    LoaderLinkBlock* nexus = nullptr;

    FourWindows()
    {
        loader = test_loader_create(true);
        uint8_t* mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
        const uint32_t tick = 1;
        std::memcpy(mumble + k_mumble_ui_tick, &tick, 4);
        nexus = reinterpret_cast<LoaderLinkBlock*>(
            test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
        nexus->is_gameplay = 1;
        addon_load(&loader->api);
        for (int slot = 1; slot <= 3; ++slot) {
            g_window_slots[slot].used = 1;
            g_window_slots[slot].settings.x = 100.0f + 120.0f * static_cast<float>(slot);
        }
    }
    ~FourWindows()
    {
        addon_unload();
        test_loader_destroy(loader);
    }
    FourWindows(const FourWindows&) = delete;
    FourWindows& operator=(const FourWindows&) = delete;

    // One frame of the per-frame driver, as ImGui's frame around the loader's render callback.
    static void frame()
    {
        ImGui::NewFrame();
        render_frame_callback();
        ImGui::EndFrame();
    }
};
