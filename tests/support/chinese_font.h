// Chinese font atlases in headless frames: textures without a GPU for the atlases the add-on builds,
// the wait for a running atlas build, and the render callback's push of the Chinese font.
#pragma once
#include <imgui.h>

#include <map>
#include <vector>

#include "platform/thread.h"
#include "services/fonts.h"
#include "tests/support/drawn_text.h"

// Every atlas gets a texture of no GPU, each of its own.
struct NoGpuTextures final : FontTextureFactory {
    void* create_texture(const unsigned char* rgba, int32_t, int32_t height) override
    {
        return rgba && height > 0 ? new int(0) : nullptr;
    }
    void release_texture(void* t) override { delete static_cast<int*>(t); }
};

// The same, each texture keeping a copy of its pixels (an atlas lets go of its own once its texture
// is made), so that a test reads its glyphs on the screen's pixels as the GPU samples them.
struct PixelKeepingTextures final : FontTextureFactory {
    std::map<ImTextureID, drawn_text::Picture> pixels;
    void* create_texture(const unsigned char* rgba, int32_t width, int32_t height) override
    {
        if (!rgba || width <= 0 || height <= 0)
            return nullptr;
        void* t = new int(0);
        drawn_text::Picture& p = pixels[static_cast<ImTextureID>(t)];
        p.rgba.assign(rgba, rgba + 4 * size_t(width) * size_t(height));
        p.width = uint32_t(width);
        p.height = uint32_t(height);
        return t;
    }
    void release_texture(void* t) override
    {
        pixels.erase(static_cast<ImTextureID>(t));
        delete static_cast<int*>(t);
    }
};

// Waits for every atlas build under way; its result is taken over in the next frame's font upkeep.
inline void wait_for_font_builds()
{
    for (FontSlot& slot : g_font_slots)
        if (slot.has_build_thread())
            platform::wait_thread(slot.building->thread, platform::k_wait_forever);
}

// Draws `draw` as the render callback does: with the Chinese font at the interface's size pushed while
// there is one (a meter window pushes the one at `fsize` itself).
template <typename Draw>
void draw_with_chinese_font(Draw draw)
{
    ImFont* chinese = chinese_interface_font();
    if (chinese)
        ImGui::PushFont(chinese);
    draw();
    if (chinese)
        ImGui::PopFont();
}

// The atlases a frame's text is sampled from: the loader font's and, while there is one to push, the
// Chinese font's.
inline std::vector<const ImFontAtlas*> text_atlases()
{
    std::vector<const ImFontAtlas*> atlases = {ImGui::GetIO().Fonts};
    if (const ImFont* chinese = chinese_font_to_push())
        atlases.push_back(chinese->ContainerAtlas);
    return atlases;
}
