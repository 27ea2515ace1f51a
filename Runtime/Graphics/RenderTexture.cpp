/*
 * Render textures: a serialized description (size, formats, cube and mip flags, sampler settings)
 * turned into device colour and depth surfaces on demand. Setters change the description only
 * while no surfaces exist. Create validates it, fits the size to the device and makes the
 * surfaces; Release and DestroySurfaces free them but keep the description so Create can run
 * again. Activated or created textures join a global list that ReleaseAllRenderTextures walks, and
 * SetActive switches the device's render targets and tracks the active texture.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/Graphics/RenderViewQueries.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(RenderTexture, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(RenderTexture)

namespace {

// The texture last made active by SetActive; null means the back buffer.
RenderTexture* g_ActiveRenderTexture = nullptr;

List<RenderTexture>& GetRenderTextureList()
{
    static List<RenderTexture> list;
    return list;
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

int RoundToInt(float value)
{
    return static_cast<int>(std::floor(value + 0.5f));
}

} // namespace

// A second texture ID is reserved up front for a depth surface sampled as a texture; without a
// device it stays 0.
RenderTexture::RenderTexture(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_DepthTexID(IsGfxDeviceCreated() ? GetGfxDevice().CreateTextureID() : 0)
    , m_ListNode(this)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    Release();
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

int RenderTexture::GetDimension() const
{
    return m_IsCubemap ? kTexDimCUBE : kTexDim2D;
}

void RenderTexture::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Sizes below 1 become 1, and a cube takes its width for both sides: a 256 x 128 cube becomes
    // 256 x 256.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    if (IsDepthFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    // Repeat wrap survives only for colour textures with power-of-two sides; a 300 x 256 texture
    // is forced to clamp.
    if (IsDepthFormat(m_ColorFormat) || !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    GetRenderTextureList().PushBack(m_ListNode);
    UpdateTexelSize();
}

void RenderTexture::UpdateTexelSize()
{
    // Render textures always use a UV scale of 1; the texel size is the reciprocal, e.g. 1/512 =
    // 0.001953125 for 512 wide.
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
}

void RenderTexture::ApplySettings()
{
    // Anisotropy is switched off for depth content before applying, to the colour ID and, when the
    // depth surface is a texture, to its own ID.
    if (IsDepthFormat(m_ColorFormat) || m_DepthIsTexture)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), m_MipMap);
    if (m_DepthIsTexture)
        m_TextureSettings.Apply(m_DepthTexID, GetDimension(), m_MipMap);
    NotifyMipBiasChanged();
}

// ---- Description ----

void RenderTexture::SetWidth(int width)
{
    // Once surfaces exist, resizing is refused, so Release must come first.
    if (IsCreated()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetFormat(int format)
{
    if (IsCreated()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Changing format of render texture that is loaded not supported!");
        return;
    }
    // The default is resolved to the device's concrete format, or ARGB32 without a device, so
    // comparisons elsewhere see the real format.
    if (format == RTFormatDefault)
        format = IsGfxDeviceCreated() ? GetGfxDevice().GetDefaultRenderTextureFormat() : RTFormatARGB32;
    m_ColorFormat = format;
    if (IsDepthFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int depthFormat)
{
    if (IsCreated()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Setting depth of render texture that is loaded not supported!");
        return;
    }
    m_DepthFormat = depthFormat;
}

void RenderTexture::SetIsCubemap(bool cube)
{
    if (IsCreated()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Setting cubemap mode of render texture that is loaded not supported!");
        return;
    }
    m_IsCubemap = cube;
}

// ---- Surfaces ----

bool RenderTexture::FitSizeToDevice()
{
    const GfxDevice& device = GetGfxDevice();
    if (device.IsRenderTextureSizeSupported(m_Width, m_Height))
        return true;
    // Only power-of-two sizes get shrunk; any other size the device rejects fails here.
    if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "RenderTexture.Create failed: requested size is too large.");
        return false;
    }
    if (GetGraphicsCaps().maxRenderTextureSize <= 3) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "RenderTexture.Create failed: maxRenderTextureSize is too small");
        return false;
    }
    // Both sides are halved until the device accepts them, never below 4: 4096 x 1024 with a 1024
    // limit goes to 2048 x 512, then 1024 x 256.
    while (!device.IsRenderTextureSizeSupported(m_Width, m_Height) && (m_Width > 4 || m_Height > 4)) {
        m_Width = std::max(m_Width / 2, 4);
        m_Height = std::max(m_Height / 2, 4);
    }
    return true;
}

bool RenderTexture::Create()
{
    if (!RenderTexturesAvailable() || !IsGfxDeviceCreated())
        return false;
    // Starting with no surfaces means a failed Create leaves the texture released rather than half
    // built.
    DestroySurfaces();
    if (m_Width < 1 || m_Height < 1) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    if (m_IsCubemap && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height)) {
        VELTO_ERROR_OBJECT(GetInstanceID(),
            "RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    if (!FitSizeToDevice())
        return false;
    if (!IsRenderTextureFormatSupported(m_ColorFormat)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "RenderTexture.Create failed: format unsupported.");
        return false;
    }

    // A depth-only format samples its depth surface under the texture ID
    // where the device can; else a depth texture comes with the colour one
    // where the caps allow it.
    const GraphicsCaps& caps = GetGraphicsCaps();
    int colorID = GetTextureID();
    int depthID = 0;
    // Reset first, so a recreation without a depth texture makes ApplySettings skip the depth ID.
    m_DepthIsTexture = false;
    if ((m_ColorFormat == RTFormatDepth && caps.hasNativeDepthTexture)
        || (m_ColorFormat == RTFormatDepthAlt && caps.hasNativeDepthAltTexture)) {
        colorID = 0;
        depthID = GetTextureID();
    } else if (!m_IsCubemap && m_DepthFormat != 0 && caps.hasStencilInDepthTexture) {
        depthID = m_DepthTexID;
        m_DepthIsTexture = true;
    }

    GfxDevice& device = GetGfxDevice();
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    m_ColorSurface = device.CreateColorSurface(
        colorID, m_Width, m_Height, m_ColorFormat, powerOfTwo, m_IsCubemap, m_MipMap, m_ColorBytes);
    m_DepthSurface = device.CreateDepthSurface(depthID, m_Width, m_Height, m_DepthFormat, powerOfTwo, m_DepthBytes);
    // One surface is enough, since a depth-only texture has no colour surface.
    if (m_ColorSurface == nullptr && m_DepthSurface == nullptr) {
        m_DepthIsTexture = false;
        VELTO_ERROR_OBJECT(GetInstanceID(), "RenderTexture.Create failed");
        return false;
    }
    // Textures made without activation still lose their surfaces with all others.
    if (!m_ListNode.IsInList())
        GetRenderTextureList().PushBack(m_ListNode);
    // For script-made textures, the low two bits of each surface's device flags are replaced by 2.
    if (m_CreatedFromScript) {
        for (RenderSurface* surface : {m_ColorSurface, m_DepthSurface}) {
            if (surface != nullptr)
                device.SetSurfaceFlags(surface, (device.QueryFlag61(surface) & ~3u) | 2u);
        }
    }
    // Settings and texel size are applied again because FitSizeToDevice may have shrunk the size.
    ApplySettings();
    UpdateTexelSize();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.DestroySurface(m_ColorSurface, m_ColorBytes);
    device.DestroySurface(m_DepthSurface, m_DepthBytes);
    // Pointers and byte counts are cleared so a later Create starts from nothing.
    m_ColorSurface = nullptr;
    m_DepthSurface = nullptr;
    m_ColorBytes = 0;
    m_DepthBytes = 0;
}

void RenderTexture::Release()
{
    if (g_ActiveRenderTexture == this) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Releasing render texture that is set to be RenderTexture.active!");
        g_ActiveRenderTexture = nullptr;
    }
    DestroySurfaces();
}

void RenderTexture::GrabScreenRect(int x, int y, int width, int height)
{
    // A depth-format texture has no colour surface to copy into, so it returns; otherwise the
    // surfaces are made on demand.
    if (m_ColorSurface == nullptr) {
        if (IsDepthFormat(m_ColorFormat))
            return;
        Create();
        if (m_ColorSurface == nullptr)
            return;
    }
    // Negative origins are clipped: x = -10 with width 100 becomes x = 0 with width 90; the size
    // is then capped to the texture's.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    if (width <= 0 || height <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(m_ColorSurface, m_DepthSurface, x, y, width, height);
    // Each grab counts as one render target change in the frame stats.
    ++device.GetFrameStats().stateChanges[kStatRenderTargetChanges];
}

// ---- The active render texture ----

bool RenderTexture::SetActive(RenderTexture* texture, int cubeFace, int flags)
{
    if (!IsGfxDeviceCreated())
        return false;
    RenderTexture* target = nullptr;
    // A texture that cannot be created falls back to the back buffer as a null target.
    if (texture != nullptr && RenderTexturesAvailable()) {
        if (!texture->IsCreated())
            texture->Create();
        if (texture->IsCreated())
            target = texture;
    }
    RenderSurface* const color = target != nullptr ? target->m_ColorSurface : nullptr;
    RenderSurface* const depth = target != nullptr ? target->m_DepthSurface : nullptr;

    GfxDevice& device = GetGfxDevice();
    RenderSurface* const previousColor = device.GetActiveColorSurface();
    RenderSurface* const previousDepth = device.GetActiveDepthSurface();
    // Bits 1 and 2 of flags go to the device here; bit 0 is read below for the viewport.
    device.SetRenderTargetsDefaultFace(color, depth, cubeFace, (flags >> 1) & 3);
    // The device call is made even when nothing changes; then false is returned and neither the
    // active pointer nor the viewport is touched.
    if (color == previousColor && depth == previousDepth)
        return false;
    g_ActiveRenderTexture = target;

    if ((flags & 1) == 0) {
        Rectf viewport;
        if (target != nullptr)
            device.SetViewport(0, 0, target->m_Width, target->m_Height);
        else if (GetRenderViewQueries().GetBackBufferViewport(viewport))
            device.SetViewport(RoundToInt(viewport.x), RoundToInt(viewport.y), RoundToInt(viewport.width),
                RoundToInt(viewport.height));
    }
    // Rendering into a texture is flipped on devices whose texture coordinates are not OpenGL's.
    device.SetRenderTargetFlip(target != nullptr && !device.UsesOpenGLTextureCoords());
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    return g_ActiveRenderTexture;
}

void ReleaseAllRenderTextures()
{
    // The back buffer is made active first, so no texture is released while it is active, which
    // would log an error.
    RenderTexture::SetActive(nullptr, -1, 0);
    List<RenderTexture>& list = GetRenderTextureList();
    for (ListNode<RenderTexture>* node = list.First(); node != nullptr; node = list.Next(node))
        node->GetOwner()->Release();
}

size_t GetRenderTextureCount()
{
    return GetRenderTextureList().CountList();
}

void SetGlobalShaderTexture(int32_t nameID, Texture* texture)
{
    GetShaderRuntime().SetGlobalTexture(nameID, texture);
}

} // namespace Velto
