// The RGBA texture of the Chinese font atlas. On Windows: a real Direct3D 11 device and swap chain on
// a hidden window (under Wine this needs a display, e.g. xvfb-run; without one the case is skipped).
// Elsewhere: the host's function table that stands in for the swap chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gpu_texture.h"

#if defined(_WIN32)
#include "platform/d3d11_probe.h"

TEST(D3D11FontTexture, MakesAnRgbaShaderResourceViewOfTheAtlasSize)
{
    EXPECT_EQ(platform::create_rgba_texture(nullptr, nullptr, 4, 2), nullptr);
    platform::D3D11Probe* probe = platform::create_d3d11_probe();
    if (!probe)
        GTEST_SKIP() << "no Direct3D 11 device here (Wine needs a display)";
    void* chain = platform::probe_swap_chain(probe);
    std::vector<unsigned char> pixels(4 * 2 * 4, 0xFF);
    EXPECT_EQ(platform::create_rgba_texture(chain, pixels.data(), 0, 2), nullptr);
    void* made = platform::create_rgba_texture(chain, pixels.data(), 4, 2);
    ASSERT_NE(made, nullptr);
    platform::RgbaTextureFacts facts;
    ASSERT_TRUE(platform::describe_rgba_texture(made, facts));
    EXPECT_EQ(facts.width, 4u);
    EXPECT_EQ(facts.height, 2u);
    EXPECT_EQ(facts.mip_levels, 1u);
    EXPECT_TRUE(facts.rgba8_unorm);
    EXPECT_TRUE(facts.texture_2d_view);
    EXPECT_TRUE(facts.default_usage);
    EXPECT_TRUE(facts.shader_resource_only);
    platform::release_rgba_texture(chain, made);
    platform::destroy_d3d11_probe(probe);
}

#else

namespace {
int g_made = 0;
int g_released = 0;
void* fake_create(const unsigned char*, int32_t width, int32_t height)
{
    ++g_made;
    return reinterpret_cast<void*>(static_cast<intptr_t>(width * 1000 + height));
}
void fake_release(void*) { ++g_released; }
} // namespace

TEST(HostFontTexture, TheSwapChainFieldNamesTheHostsFunctions)
{
    const platform::HostTextureFunctions host{fake_create, fake_release};
    void* chain = const_cast<platform::HostTextureFunctions*>(&host);
    const unsigned char pixels[4 * 2 * 4] = {};
    EXPECT_EQ(platform::create_rgba_texture(nullptr, pixels, 4, 2), nullptr) << "no host: no texture";
    EXPECT_EQ(platform::create_rgba_texture(chain, nullptr, 4, 2), nullptr);
    EXPECT_EQ(platform::create_rgba_texture(chain, pixels, 4, 0), nullptr);
    EXPECT_EQ(g_made, 0);
    void* t = platform::create_rgba_texture(chain, pixels, 4, 2);
    EXPECT_EQ(reinterpret_cast<intptr_t>(t), 4002);
    platform::release_rgba_texture(chain, t);
    platform::release_rgba_texture(nullptr, t);
    EXPECT_EQ(g_released, 1);
}

#endif
