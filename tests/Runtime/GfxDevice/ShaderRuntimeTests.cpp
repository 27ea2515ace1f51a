/*
 * Checks the global ShaderRuntime: SetShaderRuntime installs a runtime by pointer,
 * GetShaderRuntime returns the installed one by reference, and NullShaderRuntime is what answers
 * when nullptr is installed. The fixture keeps the address of the runtime installed before each
 * test and reinstalls it afterwards. Tests cover the null runtime's zero answers, its single
 * warning, and the fallback to it after installing nullptr. They also cover the shader text
 * runtime installing itself and reading combiners and constant colour from one stage of a pass
 * array.
 */
#include "Runtime/GfxDevice/ShaderRuntime.h"

#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/GfxDevice/NullShaderRuntime.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

class ShaderRuntimeTest : public testing::Test {
protected:
    void SetUp() override { m_Saved = &GetShaderRuntime(); }
    void TearDown() override { SetShaderRuntime(m_Saved); }

    // Only the address is saved, and TearDown reinstalls that same object.
    ShaderRuntime* m_Saved = nullptr;
};

TEST_F(ShaderRuntimeTest, TheNullImplementationAnswersZeroAndBindsNothing)
{
    NullShaderRuntime null;
    SetShaderRuntime(&null);
    ShaderRuntime& runtime = GetShaderRuntime();
    EXPECT_STREQ(runtime.GetName(), "null shader runtime");
    EXPECT_EQ(runtime.GetFloat(nullptr, -1), 0.0f);
    EXPECT_EQ(runtime.GetVector(nullptr, -1), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // GetMatrix returns a reference, so the address comparison shows it is the shared identity
    // matrix.
    EXPECT_EQ(&runtime.GetMatrix(nullptr, -1), &Matrix4x4f::identity);
    TextureUnitBinding binding;
    runtime.PrepareTexturePropertyBinding(nullptr, -1, 2, binding);
    EXPECT_EQ(binding.textureID, 0);
    runtime.PrepareStageBinding(nullptr, 0, nullptr, binding);
    EXPECT_EQ(binding.textureID, 0);
    const TextureStageCombiners combiners = runtime.GetStageCombiners(nullptr, 0);
    EXPECT_EQ(combiners.colorCombiner, 0u);
    EXPECT_EQ(combiners.alphaCombiner, 0u);
    EXPECT_FALSE(combiners.hasConstantColor);
    EXPECT_EQ(runtime.GetStageConstantColor(nullptr, 0, nullptr), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(runtime.GetStageTextureDimension(nullptr, 0, nullptr), 0);
    EXPECT_TRUE(runtime.IsTextureDimensionSupported(4));
    float texelInfo[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    runtime.SetBuiltinTexture(0, nullptr, texelInfo);
    // With no texture given, the texel info is overwritten with zeros.
    EXPECT_EQ(texelInfo[0], 0.0f);
    EXPECT_EQ(texelInfo[3], 0.0f);
    runtime.SetGlobalTexture(-1, nullptr);   // stores nothing
}

TEST_F(ShaderRuntimeTest, TheNullImplementationLogsOnceThatNoRuntimeIsInstalled)
{
    Testing::ConsoleCapture capture;
    NullShaderRuntime null;
    // Three rounds of two different calls make six calls in all, yet they produce a single report,
    // so the warning is shared across methods rather than given once per method.
    for (int call = 0; call < 3; ++call) {
        null.GetFloat(nullptr, -1);
        null.SetGlobalTexture(-1, nullptr);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    // Matching with find fixes only this phrase, not the rest of the message.
    EXPECT_NE(capture.Reports()[0].message.find("no shader runtime is installed"), std::string::npos);
}

TEST_F(ShaderRuntimeTest, InstallingNullBringsBackTheNullImplementation)
{
    ShaderText::InstallDeviceServices();
    // Installing nullptr does not leave the global empty: GetShaderRuntime answers with the null
    // runtime.
    SetShaderRuntime(nullptr);
    EXPECT_STREQ(GetShaderRuntime().GetName(), "null shader runtime");
}

TEST_F(ShaderRuntimeTest, TheShaderRuntimeInstallsItself)
{
    // The null runtime is installed first, so the name checked below can only come from
    // InstallDeviceServices.
    SetShaderRuntime(nullptr);
    ShaderText::InstallDeviceServices();
    EXPECT_STREQ(GetShaderRuntime().GetName(), "shader runtime");
}

TEST_F(ShaderRuntimeTest, TheShaderRuntimeReadsAStageOfThePassArray)
{
    ShaderText::InstallDeviceServices();
    ShaderText::TextureStage stages[2];
    stages[1].colorCombiner = 0x1234u;
    stages[1].alphaCombiner = 0x5678u;
    stages[1].hasConstantColor = true;
    stages[1].constantColor = ShaderText::VectorValue::Literal(0.25f, 0.5f, 0.75f, 1.0f);
    // The runtime reads the stage at the given index from the array. Stage 0 keeps its default
    // values, so its hasConstantColor stays false.
    const TextureStageCombiners combiners = GetShaderRuntime().GetStageCombiners(stages, 1);
    EXPECT_EQ(combiners.colorCombiner, 0x1234u);
    EXPECT_EQ(combiners.alphaCombiner, 0x5678u);
    EXPECT_TRUE(combiners.hasConstantColor);
    // A literal constant colour comes back exactly as set, with nullptr passed as the third
    // argument.
    EXPECT_EQ(GetShaderRuntime().GetStageConstantColor(stages, 1, nullptr), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_FALSE(GetShaderRuntime().GetStageCombiners(stages, 0).hasConstantColor);
}

} // namespace
} // namespace Velto
