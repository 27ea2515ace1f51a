/*
 * Checks the process-wide ShaderRuntimeServices table, a struct of function entries installed with
 * SetShaderRuntimeServices and read back with GetShaderRuntimeServices. The fixture saves the
 * installed table before each test and reinstalls it afterwards, so a test can replace the table
 * without affecting the next one. The tests fix the default table's zero answers, show that an
 * entry left null is replaced by the default function, and check that the shader text library
 * installs its own table.
 */
#include "Runtime/GfxDevice/ShaderRuntimeServices.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

class ShaderRuntimeServicesTest : public testing::Test {
protected:
    void SetUp() override { m_Saved = GetShaderRuntimeServices(); }
    void TearDown() override { SetShaderRuntimeServices(m_Saved); }

    // Held by value, so the saved table is a copy of the one installed before the test.
    ShaderRuntimeServices m_Saved;
};

TEST_F(ShaderRuntimeServicesTest, TheNullImplementationAnswersZeroAndBindsNothing)
{
    SetShaderRuntimeServices(ShaderRuntimeServices());
    const ShaderRuntimeServices& services = GetShaderRuntimeServices();
    EXPECT_EQ(services.implementation, nullptr);
    EXPECT_EQ(services.getFloat(nullptr, FastPropertyName()), 0.0f);
    EXPECT_EQ(services.getVector(nullptr, FastPropertyName()), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // getMatrix returns a reference, so comparing addresses shows the answer is the shared
    // identity matrix itself.
    EXPECT_EQ(&services.getMatrix(nullptr, FastPropertyName()), &Matrix4x4f::identity);
    TextureUnitBinding binding;
    services.prepareTexturePropertyBinding(nullptr, FastPropertyName(), 2, binding);
    EXPECT_EQ(binding.textureID, 0);
    EXPECT_TRUE(services.isTextureDimensionSupported(4));
    float texelInfo[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    services.setBuiltinTexture(0, nullptr, texelInfo);
    // With no texture given, the texel info is overwritten with zeros.
    EXPECT_EQ(texelInfo[0], 0.0f);
    EXPECT_EQ(texelInfo[3], 0.0f);
    services.setGlobalTexture(FastPropertyName(), nullptr);   // stores nothing
}

TEST_F(ShaderRuntimeServicesTest, AnEntryLeftNullKeepsTheNullFunction)
{
    ShaderRuntimeServices partial;
    partial.implementation = "partial";
    partial.getFloat = [](const ShaderText::ShaderPropertySheet*, FastPropertyName) { return 2.5f; };
    partial.getVector = nullptr;
    SetShaderRuntimeServices(partial);
    const ShaderRuntimeServices& services = GetShaderRuntimeServices();
    EXPECT_STREQ(services.implementation, "partial");
    EXPECT_EQ(services.getFloat(nullptr, FastPropertyName()), 2.5f);
    // After installing, getVector is no longer null even though it was set to nullptr, and it
    // answers with the default zero vector.
    ASSERT_NE(services.getVector, nullptr);
    EXPECT_EQ(services.getVector(nullptr, FastPropertyName()), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(ShaderRuntimeServicesTest, TheShaderRuntimeInstallsItself)
{
    ShaderText::InstallDeviceServices();
    EXPECT_STREQ(GetShaderRuntimeServices().implementation, "shader runtime");
}

} // namespace
} // namespace Velto
