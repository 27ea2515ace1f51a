#pragma once
#include "PlatformDependent/LinuxPlayer/GlesView.h"

namespace Velto {

// A view without a window: the surface code's own framebuffer object is the
// screen, and frames are read back from it rather than shown.
class HeadlessView final : public GlesView {
public:
    HeadlessView(float width, float height, float mainScreenScale = 1.0f);

    float GetBoundsWidth() const override { return m_Width; }
    float GetBoundsHeight() const override { return m_Height; }
    void SetBounds(float width, float height) override;

    float GetMainScreenScale() const override { return m_MainScreenScale; }
    bool AcceptsContentScaleFactor() const override { return true; }
    void SetContentScaleFactor(float scale) override { m_ContentScaleFactor = scale; }
    float GetContentScaleFactor() const { return m_ContentScaleFactor; }

    bool HasWindowFramebuffer() const override { return false; }
    void SetDrawableColorFormat(uint32_t format) override { m_DrawableColorFormat = format; }
    uint32_t GetDrawableColorFormat() const override { return m_DrawableColorFormat; }

private:
    float m_Width;
    float m_Height;
    float m_MainScreenScale;
    float m_ContentScaleFactor = 1.0f;
    uint32_t m_DrawableColorFormat = 0;
};

} // namespace Velto
