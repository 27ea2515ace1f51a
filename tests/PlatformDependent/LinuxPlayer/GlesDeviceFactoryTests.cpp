/*
 * Tests CreateGfxDeviceForContext, which picks a GfxDevice by the context's API and fills the
 * global GraphicsCaps from that context before making the device. Each test resets the global
 * caps, captures console output, creates the device, then checks three things: the renderer kind,
 * QueryFlag71, and the caps together with the logged renderer line. The tests end with
 * SetGLExtensionString(nullptr), and the ES 1.1 test also resets the caps, since both are global
 * state seen by other tests.
 */
#include "PlatformDependent/LinuxPlayer/GlesDeviceFactory.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Velto;

namespace {

TEST(GlesDeviceFactoryTests, ES20ContextGetsTheES20DeviceAndItsCaps)
{
    const std::unique_ptr<GlesContext> context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
    ASSERT_NE(context, nullptr);
    // The caps are a global reached by reference. Resetting them first ties the values checked
    // below to this device creation, not to an earlier test.
    GetGraphicsCaps() = GraphicsCaps();
    // Capture starts before creation so the logged "Renderer: " line is seen.
    Testing::ConsoleCapture capture;
    const std::unique_ptr<GfxDevice> device = CreateGfxDeviceForContext(*context);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_TRUE(device->QueryFlag71());
    // The caps were filled from the context before the device was made.
    EXPECT_TRUE(GetGraphicsCaps().hasGLSL);
    EXPECT_EQ(GetGraphicsCaps().maxTexUnits, 8);
    EXPECT_TRUE(capture.Contains("Renderer: "));
    SetGLExtensionString(nullptr);
}

TEST(GlesDeviceFactoryTests, ES11ContextGetsTheES11Device)
{
    const std::unique_ptr<GlesContext> context = CreateHeadlessGlesContext(GlesApiChoice::kForceES11);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->GetApi(), kGlesApiES11);
    GetGraphicsCaps() = GraphicsCaps();
    Testing::ConsoleCapture capture;
    const std::unique_ptr<GfxDevice> device = CreateGfxDeviceForContext(*context);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES);
    EXPECT_FALSE(device->QueryFlag71());
    // The caps were filled from the ES 1.1 context before the device was made.
    EXPECT_TRUE(capture.Contains("Creating OpenGLES1.x graphics device\n"));
    EXPECT_TRUE(capture.Contains("Renderer: "));
    EXPECT_FALSE(GetGraphicsCaps().rendererString.empty());
    EXPECT_FALSE(GetGraphicsCaps().hasGLSL);
    EXPECT_EQ(GetGraphicsCaps().shaderCaps, 6);
    // Reset again so the ES 1.1 caps, which have no GLSL, do not carry over into later tests.
    GetGraphicsCaps() = GraphicsCaps();
    SetGLExtensionString(nullptr);
}

} // namespace
