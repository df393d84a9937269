/*
 * Uploads RGBA pixels to a Direct3D 11 texture on the swap chain's device and returns a shader
 * resource view as an opaque pointer. The caller owns that one reference and gives it back through
 * the release function, which lets the texture go too.
 */
#include "platform/gpu_texture.h"

#include <windows.h>

#include <d3d11.h>

namespace platform {

void* create_rgba_texture(void* swap_chain, const unsigned char* rgba, int32_t width, int32_t height)
{
    if (!swap_chain || !rgba || width <= 0 || height <= 0)
        return nullptr;
    ID3D11Device* device = nullptr;
    // GetDevice adds a reference, balanced by the device Release below on success and failure
    // alike.
    if (FAILED(static_cast<IDXGISwapChain*>(swap_chain)->GetDevice(__uuidof(ID3D11Device),
                                                                    reinterpret_cast<void**>(&device))) ||
        !device)
        return nullptr;

    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    desc.CPUAccessFlags = 0;
    D3D11_SUBRESOURCE_DATA data{};
    data.pSysMem = rgba;
    // Rows must be tightly packed: a width of 256 gives a pitch of 1024 bytes.
    data.SysMemPitch = static_cast<UINT>(width) * 4;
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    if (SUCCEEDED(device->CreateTexture2D(&desc, &data, &texture)) && texture) {
        D3D11_SHADER_RESOURCE_VIEW_DESC view_desc{};
        view_desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view_desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        view_desc.Texture2D.MostDetailedMip = 0;
        view_desc.Texture2D.MipLevels = 1;
        // On failure the Release below drops the last reference to the texture, and the caller
        // gets null.
        if (FAILED(device->CreateShaderResourceView(texture, &view_desc, &view)))
            view = nullptr;
        texture->Release(); // the view keeps the texture
    }
    device->Release();
    return view;
}

void release_rgba_texture(void*, void* view)
{
    if (view)
        static_cast<ID3D11ShaderResourceView*>(view)->Release();
}

} // namespace platform
