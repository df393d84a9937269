/*
 * Creates a small Direct3D 11 device with a swap chain on a window that is never shown, and reads
 * the properties of a texture behind a shader resource view. Creation goes from library to entry
 * point to window to device, and each step needs the one before. A failure at any step leaves the
 * swap chain null, which leads to one shared cleanup. The texture description works on any view
 * passed in and does not need a probe.
 */
#include "platform/d3d11_probe.h"

#include <windows.h>

#include <d3d11.h>

namespace platform {

struct D3D11Probe {
    HWND window = nullptr;
    HMODULE library = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swap_chain = nullptr;
};

namespace {

using CreateDeviceAndSwapChain = decltype(&D3D11CreateDeviceAndSwapChain);

// Copes with a half-built probe, since every member may be null. The order matters: the swap chain
// goes before the window it presents to, and the library last, because the Release calls run code
// inside it.
void free_probe(D3D11Probe* p)
{
    if (p->swap_chain)
        p->swap_chain->Release();
    if (p->context)
        p->context->Release();
    if (p->device)
        p->device->Release();
    if (p->window)
        DestroyWindow(p->window);
    if (p->library)
        FreeLibrary(p->library);
    delete p;
}

} // namespace

D3D11Probe* create_d3d11_probe()
{
    auto* p = new D3D11Probe;
    p->library = LoadLibraryW(L"d3d11.dll");
    auto create = p->library ? reinterpret_cast<CreateDeviceAndSwapChain>(
                                   reinterpret_cast<void*>(GetProcAddress(p->library, "D3D11CreateDeviceAndSwapChain")))
                             : nullptr;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KestrixTextureProbe";
    RegisterClassW(&wc); // fails harmlessly when the class exists from an earlier probe
    // Without the entry point no window is made, so the check of p->window below also guarantees
    // that create is not null.
    if (create)
        p->window = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    if (p->window) {
        DXGI_SWAP_CHAIN_DESC sd{};
        sd.BufferCount = 1;
        sd.BufferDesc.Width = 64;
        sd.BufferDesc.Height = 64;
        sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        sd.OutputWindow = p->window;
        sd.SampleDesc.Count = 1;
        sd.Windowed = TRUE;
        // The device and its context come back from the same call as the swap chain, so the swap
        // chain alone can stand for success.
        if (FAILED(create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &sd,
                          &p->swap_chain, &p->device, nullptr, &p->context)))
            p->swap_chain = nullptr;
    }
    if (!p->swap_chain) {
        free_probe(p);
        return nullptr;
    }
    return p;
}

void destroy_d3d11_probe(D3D11Probe* probe)
{
    if (probe)
        free_probe(probe);
}

// The pointer is borrowed: no reference is added, and it is valid only until destroy_d3d11_probe.
void* probe_swap_chain(D3D11Probe* probe) { return probe ? probe->swap_chain : nullptr; }

bool describe_rgba_texture(void* view, RgbaTextureFacts& facts)
{
    // Cleared first, so a false result never leaves facts of an earlier texture behind.
    facts = {};
    if (!view)
        return false;
    auto* srv = static_cast<ID3D11ShaderResourceView*>(view);
    D3D11_SHADER_RESOURCE_VIEW_DESC vd{};
    srv->GetDesc(&vd);
    ID3D11Resource* resource = nullptr;
    // GetResource adds a reference, which each path below has to release.
    srv->GetResource(&resource);
    if (!resource)
        return false;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    // The static_cast to ID3D11Texture2D below checks nothing itself and relies on this test.
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        resource->Release();
        return false;
    }
    D3D11_TEXTURE2D_DESC td{};
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&td);
    resource->Release();
    facts.width = td.Width;
    facts.height = td.Height;
    facts.mip_levels = vd.Texture2D.MipLevels;
    // View and texture can differ in format: a typeless texture seen through an R8G8B8A8_UNORM
    // view gives false.
    facts.rgba8_unorm = vd.Format == DXGI_FORMAT_R8G8B8A8_UNORM && td.Format == DXGI_FORMAT_R8G8B8A8_UNORM;
    facts.texture_2d_view = vd.ViewDimension == D3D11_SRV_DIMENSION_TEXTURE2D;
    facts.default_usage = td.Usage == D3D11_USAGE_DEFAULT;
    // Compared for equality, not tested as a bit: a texture that is also a render target has 0x8 |
    // 0x20 = 0x28 and gives false.
    facts.shader_resource_only = td.BindFlags == D3D11_BIND_SHADER_RESOURCE && td.CPUAccessFlags == 0;
    return true;
}

} // namespace platform
