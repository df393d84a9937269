// The RGBA texture of the Chinese font atlas. On Windows: a real Direct3D 11 device and swap chain on
// a hidden window (under Wine this needs a display, e.g. xvfb-run; without one the case is skipped).
// Elsewhere: the host's function table that stands in for the swap chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gpu_texture.h"

#if defined(_WIN32)
#include <windows.h>

#include <d3d11.h>

namespace {

struct Device {
    HWND window = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swap_chain = nullptr;
    Device()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KestrixTextureTest";
        RegisterClassW(&wc);
        window = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                               wc.hInstance, nullptr);
        if (!window)
            return;
        DXGI_SWAP_CHAIN_DESC sd{};
        sd.BufferCount = 1;
        sd.BufferDesc.Width = 64;
        sd.BufferDesc.Height = 64;
        sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        sd.OutputWindow = window;
        sd.SampleDesc.Count = 1;
        sd.Windowed = TRUE;
        D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                      &sd, &swap_chain, &device, nullptr, &context);
    }
    ~Device()
    {
        if (swap_chain)
            swap_chain->Release();
        if (context)
            context->Release();
        if (device)
            device->Release();
        if (window)
            DestroyWindow(window);
    }
};

} // namespace

TEST(D3D11FontTexture, MakesAnRgbaShaderResourceViewOfTheAtlasSize)
{
    EXPECT_EQ(platform::create_rgba_texture(nullptr, nullptr, 4, 2), nullptr);
    Device d;
    if (!d.swap_chain)
        GTEST_SKIP() << "no Direct3D 11 device here (Wine needs a display)";
    std::vector<unsigned char> pixels(4 * 2 * 4, 0xFF);
    EXPECT_EQ(platform::create_rgba_texture(d.swap_chain, pixels.data(), 0, 2), nullptr);
    void* made = platform::create_rgba_texture(d.swap_chain, pixels.data(), 4, 2);
    ASSERT_NE(made, nullptr);
    auto* view = static_cast<ID3D11ShaderResourceView*>(made);
    D3D11_SHADER_RESOURCE_VIEW_DESC vd{};
    view->GetDesc(&vd);
    EXPECT_EQ(vd.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(vd.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(vd.Texture2D.MipLevels, 1u);
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    ASSERT_NE(resource, nullptr);
    D3D11_TEXTURE2D_DESC td{};
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&td);
    resource->Release();
    EXPECT_EQ(td.Width, 4u);
    EXPECT_EQ(td.Height, 2u);
    EXPECT_EQ(td.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(td.BindFlags, static_cast<UINT>(D3D11_BIND_SHADER_RESOURCE));
    platform::release_rgba_texture(d.swap_chain, made);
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
