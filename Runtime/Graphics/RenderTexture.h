#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

namespace Velto {

struct RenderSurface;

// A texture that cameras, image filters and grab passes draw into. It owns a
// colour and a depth surface on the graphics device, made lazily when it is
// first activated or grabbed into ("created"); size, formats and the cube flag
// can be changed only while it is not. Every render texture is in the render
// texture list while it lives. Main thread.
class RenderTexture : public Texture {
    VELTO_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    VELTO_DECLARE_TRANSFER()
public:
    RenderTexture(AllocatorLabel label, ObjectCreationMode mode);

    int GetDimension() const override;
    bool ExtractImage(ImageReference* destination, int imageIndex) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    // A depth format or a depth texture turn anisotropy off; the depth texture
    // gets the settings too.
    void ApplySettings() override;
    // Render textures come back through ReleaseAllRenderTextures instead.
    void ReloadToGfxDevice() override {}
    // Sizes at least 1, cube height = width, clamped wrap where repeating is
    // not possible; joins the render texture list.
    void ActivateAfterLoad(int loadMode) override;

    // Refused (logged, old value kept) while created.
    void SetWidth(int width);
    void SetHeight(int height);
    // RTFormatDefault stores the device's default format.
    void SetFormat(int format);
    void SetDepthFormat(int depthFormat);
    void SetIsCubemap(bool cube);
    void SetMipMap(bool mipMap) { m_MipMap = mipMap; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool IsCubemap() const { return m_IsCubemap; }
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    int GetDepthTextureID() const { return m_DepthTexID; }
    RenderSurface* GetColorSurface() const { return m_ColorSurface; }
    RenderSurface* GetDepthSurface() const { return m_DepthSurface; }
    // Made by scripts: the device may treat the surfaces differently.
    bool IsCreatedFromScript() const { return m_CreatedFromScript; }
    void SetCreatedFromScript(bool fromScript) { m_CreatedFromScript = fromScript; }

    // Makes the device surfaces (replacing existing ones); false, logged,
    // when they cannot be made. A size the device cannot hold is halved while
    // both sizes are powers of two.
    bool Create();
    // Frees the surfaces; the next activation makes them again.
    void Release();
    // Copies a rectangle of the current target into the texture, clipped to
    // the texture; creates the surfaces first.
    void GrabScreenRect(int x, int y, int width, int height);
    // UV scale 1; texel size 1 / size.
    void UpdateTexelSize();

    // Makes the texture (null: the back buffer) the render target; flag bit 0
    // keeps the viewport, bits 1-2 are the device's target mode. False when
    // the target did not change.
    static bool SetActive(RenderTexture* texture, int cubeFace, int flags);
    static RenderTexture* GetActive();
    static bool IsDepthFormat(int format) { return format == 1 || format == 3; }

protected:
    ~RenderTexture() override;

private:
    void DestroySurfaces();
    // Halves a power-of-two size until the device takes it; false, logged,
    // when it cannot.
    bool FitSizeToDevice();

    int32_t m_Width = 256;        // "m_Width"
    int32_t m_Height = 256;       // "m_Height"
    int32_t m_ColorFormat = 0;    // "m_ColorFormat", RenderTextureFormat
    int32_t m_DepthFormat = 2;    // "m_DepthFormat": 0 none, 1 16-bit, 2 larger
    bool m_IsCubemap = false;     // "m_IsCubemap"
    bool m_MipMap = false;        // "m_MipMap"
    int m_DepthTexID = 0;
    RenderSurface* m_ColorSurface = nullptr;
    RenderSurface* m_DepthSurface = nullptr;
    int32_t m_ColorBytes = 0;
    int32_t m_DepthBytes = 0;
    bool m_DepthIsTexture = false;
    bool m_CreatedFromScript = false;
    ListNode<RenderTexture> m_ListNode;
};

// Makes the back buffer the target and releases every render texture's
// surfaces; after the device was re-created and at shutdown.
void ReleaseAllRenderTextures();
// Render textures currently listed (tests).
size_t GetRenderTextureCount();

// Publishes the texture (null clears) under the property of the global shader
// property sheet, with an identity texture transform and no texture-coordinate
// generation: grab passes and the render settings' global textures. The
// property is named by its ID (FastPropertyName::index).
void SetGlobalShaderTexture(int32_t nameID, Texture* texture);

} // namespace Velto
