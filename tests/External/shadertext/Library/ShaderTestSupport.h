#pragma once
#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {

// A texture of the shader tests: dimension, size, texel size and UV scale as
// the test sets them.
class ShaderTestTexture : public Texture {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(ShaderTestTexture, Texture, 181)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return false; }
    void ReloadToGfxDevice() override {}

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
        SetTexelSize(1.0f / width, 1.0f / height);
    }
    void ChangeUVScale(float x, float y)
    {
        SetUVScale(x, y);
        NotifyUVScaleChanged();
    }

    int m_Dimension = 2;

protected:
    ~ShaderTestTexture() override = default;

private:
    int m_Width = 64;
    int m_Height = 32;
};

namespace Testing {

// A recording device (recording on), the shader runtime's globals and a
// fresh property-name registry per test.
class ShaderRuntimeTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedObject<ShaderTestTexture> MakeTexture(int dimension, int width, int height);
    static FastPropertyName Name(const char* name) { return FastPropertyName::LookupOrRegister(name); }

    RecordingGfxDevice* m_Device = nullptr;
};

} // namespace Testing
} // namespace Velto
