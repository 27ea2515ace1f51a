/*
 * Checks how TextureSettings::Apply combines filter, anisotropy and wrap settings with the global
 * anisotropy limits into a single SetTextureParams call on a RecordingGfxDevice. It also checks
 * how out-of-range limits are reported, how consistency checks clamp values, and what Reset
 * restores.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Velto;

namespace {

class TextureSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        m_Texture = m_Device->CreateTextureID();
        const uint8_t pixel[4] = {};
        // Uploading a 1 x 1 texture makes the ID valid on the device, so Apply goes on to set
        // parameters.
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, pixel, 1, 1, 4, 1, true, 0, 0);
        // Cleared so the setup upload is not counted by the tests.
        m_Device->ClearCalls();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        Testing::ConsoleCapture quiet;
        // Restores the 1..16 limits for later tests, while the capture holds any report the call
        // makes.
        SetGlobalAnisotropyLimits(1, 16);
    }

    RecordingGfxDevice* m_Device = nullptr;
    int m_Texture = 0;
};

TEST_F(TextureSettingsTest, AnisotropyFollowsFilterAndLimits)
{
    struct Case {
        const char* name;
        int filter;
        int aniso;
        int minAniso;
        int maxAniso;
        int applied;
    };
    // Point filtering and an aniso of 0 both give 1 whatever the minimum; otherwise the aniso is
    // clamped into the window, so 1 rises to 9 and 12 falls to 8.
    const Case cases[] = {
        {"bilinear, raised to the minimum", kTexFilterBilinear, 1, 9, 16, 9},
        {"point filter", kTexFilterPoint, 4, 9, 16, 1},
        {"off", kTexFilterTrilinear, 0, 9, 16, 1},
        {"lowered to the maximum", kTexFilterTrilinear, 12, 1, 8, 8},
        {"inside the window", kTexFilterBilinear, 4, 1, 16, 4},
        {"window of one", kTexFilterBilinear, 4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobalAnisotropyLimits(c.minAniso, c.maxAniso);
        TextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        settings.m_WrapMode = kTexWrapClamp;
        m_Device->ClearCalls();
        settings.Apply(m_Texture, kTexDim2D, true);
        const auto calls = m_Device->CallsNamed("SetTextureParams");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0],
            "SetTextureParams(1, 2, " + std::to_string(c.filter) + ", 1, " + std::to_string(c.applied) + ", true)");
    }
}

TEST_F(TextureSettingsTest, TextureWithoutDeviceDataIsLeftAlone)
{
    TextureSettings settings;
    // A fresh ID with no upload: Apply asks whether it is valid and stops there.
    settings.Apply(m_Device->CreateTextureID(), kTexDim2D, false);
    EXPECT_EQ(m_Device->CountCalls("IsTextureValid"), 1);
    EXPECT_EQ(m_Device->CountCalls("SetTextureParams"), 0);
}

TEST_F(TextureSettingsTest, LimitsOutsideTheRangeAreReportedAndKept)
{
    Testing::ConsoleCapture capture;
    SetGlobalAnisotropyLimits(0, 17);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message, "gUserMinAniso < 1");
    EXPECT_EQ(capture.Reports()[1].message, "gUserMaxAniso > 16");
    // Both limits are reported but stored unchanged.
    EXPECT_EQ(GetGlobalMinAnisotropy(), 0);
    EXPECT_EQ(GetGlobalMaxAnisotropy(), 17);
}

TEST(TextureSettingsValueTests, DefaultsAndClamping)
{
    TextureSettings settings;
    settings.m_FilterMode = 7;
    settings.m_WrapMode = -3;
    // Out-of-range values are clamped: filter 7 down to trilinear, wrap -3 up to repeat.
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, kTexFilterTrilinear);
    EXPECT_EQ(settings.m_WrapMode, kTexWrapRepeat);
    settings.m_MipBias = 2.0f;
    // Reset returns every field to its default, including the mip bias set just above.
    settings.Reset();
    EXPECT_EQ(settings.m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, kTexWrapRepeat);
}

} // namespace
