/*
 * Checks RecordingGfxDevice, which logs each call as a line of text with its arguments while also
 * keeping the state a caller can query back: viewport, scissor, fog, matrices, render targets and
 * texture validity. Tests read the log through GetCalls, CallsNamed and CountCalls. The exact text
 * of each entry, including how floats, nulls, handles, matrices and blend states are printed, is
 * therefore part of what is checked. State keeps updating while recording is off, and one test
 * creates texture IDs from several threads at once.
 */
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Velto;
using testing::ElementsAre;

namespace {

Matrix4x4f Translation(float x, float y, float z)
{
    // SetTranslate puts the offset where the world-view checks below read it, in elements 12, 13
    // and 14.
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, y, z));
    return matrix;
}

TEST(RecordingGfxDeviceTests, LogsEveryCallWithItsArguments)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    GfxBlendState alphaBlend;
    alphaBlend.srcBlend = kBlendSrcAlpha;
    alphaBlend.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device.CreateBlendState(alphaBlend);
    device.SetBlendState(blend, 0.5f);
    device.SetDepthState(nullptr);
    device.SetViewport(0, 0, 64, 32);
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    device.SetTexture(1, 42, kTexDim2D);
    device.BeforeDrawCall();

    // DescribeGfxState prints every field in a fixed order, defaults included. The log embeds that
    // same text in both blend-state entries, so changing the description changes those entries
    // too.
    const std::string state = DescribeGfxState(alphaBlend);
    EXPECT_EQ(state,
        "{srcBlend=5 dstBlend=10 srcBlendAlpha=1 dstBlendAlpha=0 renderTargetWriteMask=15 alphaTest=0 "
        "alphaToMask=0}");
    // Clear's flags print as their combined integer, 3 here, and the colour as a parenthesised
    // tuple. Floats print in short form, as 0.5 and 1. kTexDim2D prints as 2.
    EXPECT_THAT(device.GetCalls(),
        ElementsAre("CreateBlendState(" + state + ")", "SetBlendState(" + state + ", 0.5)", "SetDepthState(null)",
            "SetViewport(0, 0, 64, 32)", "Clear(3, (0.25, 0.5, 1, 1), 1, 0)", "SetTexture(1, 42, 2)",
            "BeforeDrawCall()"));
    EXPECT_EQ(device.CountCalls("SetViewport"), 1);
    // CountCalls matches whole names, so SetView does not count the SetViewport entry.
    EXPECT_EQ(device.CountCalls("SetView"), 0);
}

TEST(RecordingGfxDeviceTests, RecordsNothingWhileOff)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    device.SetRecording(false);
    device.SetViewport(1, 2, 3, 4);
    EXPECT_TRUE(device.GetCalls().empty());
    int viewport[4];
    // With recording off the call is still applied: GetViewport returns the values set while
    // nothing was logged.
    device.GetViewport(viewport);
    EXPECT_THAT(viewport, ElementsAre(1, 2, 3, 4));
    device.SetRecording(true);
    device.DisableScissor();
    EXPECT_THAT(device.GetCalls(), ElementsAre("DisableScissor()"));
    // ClearCalls empties the log without turning recording off.
    device.ClearCalls();
    EXPECT_TRUE(device.GetCalls().empty());
}

TEST(RecordingGfxDeviceTests, ViewMatrixResetsTheWorldMatrix)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    device.SetWorldMatrix(Translation(1, 2, 3));
    // Setting the view matrix resets the world matrix to identity, so the world matrix set just
    // before is lost and must be set again.
    device.SetViewMatrix(Translation(0, 0, -10));
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_EQ(DescribeMatrix(device.GetWorldMatrix()), DescribeMatrix(identity));

    device.SetWorldMatrix(Translation(1, 2, 3));
    // World-view joins the world translation (1, 2, 3) with the view translation (0, 0, -10), so z
    // is 3 - 10 = -7.
    const Matrix4x4f worldView = device.GetWorldViewMatrix();
    EXPECT_EQ(worldView[12], 1.0f);
    EXPECT_EQ(worldView[13], 2.0f);
    EXPECT_EQ(worldView[14], -7.0f);
    // Matrices print as 16 values in element order 0..15, which puts the view's -10 in element 14.
    EXPECT_EQ(device.CallsNamed("SetViewMatrix").front(), "SetViewMatrix([1 0 0 0 0 1 0 0 0 0 1 0 0 0 -10 1])");
}

TEST(RecordingGfxDeviceTests, ScissorAndFogFollowTheirContracts)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    EXPECT_EQ(device.GetFogParams().mode, kFogUnknown);   // the constructor invalidates
    EXPECT_FALSE(device.IsScissorEnabled());
    device.SetScissorRect(4, 5, 6, 7);
    EXPECT_TRUE(device.IsScissorEnabled());
    int scissor[4];
    device.GetScissorRect(scissor);
    EXPECT_THAT(scissor, ElementsAre(4, 5, 6, 7));
    device.DisableScissor();
    EXPECT_FALSE(device.IsScissorEnabled());

    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.density = 0.5f;
    device.EnableFog(fog);
    EXPECT_EQ(device.GetFogParams().mode, kFogExp2);
    // DisableFog does not keep the old parameters: the mode becomes kFogDisabled and the density
    // resets from 0.5 to 0.
    device.DisableFog();
    EXPECT_EQ(device.GetFogParams().mode, kFogDisabled);
    EXPECT_EQ(device.GetFogParams().density, 0.0f);
    // InvalidateState returns fog to kFogUnknown, the value a new device reports.
    device.InvalidateState();
    EXPECT_EQ(device.GetFogParams().mode, kFogUnknown);
}

TEST(RecordingGfxDeviceTests, SurfacesCountTheirMemoryAndNullDestroysNothing)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    GfxDeviceStats& stats = device.GetFrameStats();
    int32_t colorBytes = 0;
    int32_t depthBytes = 0;
    RenderSurface* color = device.CreateColorSurface(5, 64, 64, 4, true, false, false, colorBytes);
    RenderSurface* depth = device.CreateDepthSurface(0, 64, 64, kDepthFormat16, true, depthBytes);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(colorBytes, 8192);
    EXPECT_EQ(depthBytes, 8192);
    // Each 64 x 64 surface reports 8192 bytes through its out parameter, and the frame statistics
    // sum both surfaces to 16384.
    EXPECT_EQ(stats.renderTextureBytes, 16384);

    EXPECT_TRUE(device.SetRenderTargets(color, depth, -1, 0));
    // Both calls are logged, but only SetRenderTargets reports success. Surfaces print as
    // surface#1 and surface#2 in creation order.
    EXPECT_FALSE(device.SetRenderTargetsDefaultFace(color, depth, -1, 0));
    EXPECT_EQ(device.GetActiveColorSurface(), color);

    device.SetSurfaceFlags(color, 2);
    // QueryFlag61 reads back the value stored by SetSurfaceFlags.
    EXPECT_EQ(device.QueryFlag61(color), 2u);

    // A null surface changes no statistics and invalidates nothing.
    GfxFogParams fog;
    // Fog is enabled first so that any state invalidation caused by a destroy would show up as
    // kFogUnknown.
    device.EnableFog(fog);
    RenderSurface* none = nullptr;
    // A null surface leaves the byte count unchanged even though 100 is passed.
    device.DestroySurface(none, 100);
    EXPECT_EQ(stats.renderTextureBytes, 16384);
    EXPECT_EQ(device.GetFogParams().mode, kFogDisabled);

    // Destroying a real surface does four things. It nulls the caller's pointer, subtracts its
    // bytes (16384 - 8192), invalidates state so fog reads kFogUnknown, and clears it as the
    // active colour surface.
    device.DestroySurface(color, colorBytes);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(stats.renderTextureBytes, 8192);
    EXPECT_EQ(device.GetFogParams().mode, kFogUnknown);
    EXPECT_EQ(device.GetActiveColorSurface(), nullptr);
    device.DestroySurface(depth, depthBytes);
    EXPECT_EQ(stats.renderTextureBytes, 0);
    EXPECT_THAT(device.CallsNamed("SetRenderTargetsDefaultFace"),
        ElementsAre("SetRenderTargetsDefaultFace(surface#1, surface#2, -1, 0)"));
}

TEST(RecordingGfxDeviceTests, TextureIDsAreNeverZeroNorRepeatedAcrossThreads)
{
    // Recording stays on: textures are also made on the loading thread.
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own ids[t], so the device's CreateTextureID is the only
        // thing the threads share.
        threads.emplace_back([&device, &ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureID());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> all;
    for (const std::vector<int>& list : ids)
        all.insert(list.begin(), list.end());
    // The set has as many entries as there were calls only if no ID repeated. The smallest ID is
    // 1, and every call appears in the log despite the concurrency.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(device.CountCalls("CreateTextureID"), kThreads * kPerThread);
}

TEST(RecordingGfxDeviceTests, UploadedTexturesAreValidUntilDeleted)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    const int texture = device.CreateTextureID();
    // A new ID is not valid until pixel data is uploaded, and it becomes invalid again once
    // deleted.
    EXPECT_FALSE(device.IsTextureValid(texture));
    const uint8_t pixels[4] = {};
    device.UploadTexture2D(texture, kTexDim2D, pixels, 1, 1, 4, 1, true, 0, 0);
    EXPECT_TRUE(device.IsTextureValid(texture));
    device.DeleteTexture(texture);
    EXPECT_FALSE(device.IsTextureValid(texture));
    // The pixel pointer is printed as the word data rather than an address, and kTexDim2D as 2.
    EXPECT_EQ(device.CallsNamed("UploadTexture2D").front(), "UploadTexture2D(1, 2, data, 1, 1, 4, 1, true, 0, 0)");
}

TEST(RecordingGfxDeviceTests, TexGenQueriesFollowTheUnitsInUse)
{
    struct Case {
        int texGen;
        bool positions;
        bool normals;
    };
    const Case cases[] = {
        {kTexGenNone, false, false},
        {kTexGenSphereMap, false, true},
        {kTexGenObject, true, false},
        {kTexGenEyeLinear, true, false},
        {kTexGenCubeReflect, false, true},
        {kTexGenCubeNormal, false, true},
    };
    // The matrix contents play no part in these queries.
    Matrix4x4f unused {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texGen);
        RecordingGfxDevice device(kGfxRendererOpenGLES20);
        device.SetTextureMatrix(1, c.texGen, true, unused);
        // Unit 1 is not in use until a texture is set on it.
        EXPECT_FALSE(device.UnitHasMode2Or3(1));
        EXPECT_FALSE(device.QueryDeviceFlag89());
        device.SetTexture(1, 7, kTexDim2D);
        // Unit 1 reports positions for object and eye-linear generation, and normals for
        // sphere-map and both cube modes.
        EXPECT_EQ(device.UnitHasMode2Or3(1), c.positions);
        EXPECT_EQ(device.UnitTexGenUsesNormal(1), c.normals);
        // QueryDeviceFlag88 follows the positions column and QueryDeviceFlag89 the normals column.
        // Unit 0, which is never set, stays false throughout.
        EXPECT_EQ(device.QueryDeviceFlag88(), c.positions);
        EXPECT_EQ(device.QueryDeviceFlag89(), c.normals);
        EXPECT_FALSE(device.UnitHasMode2Or3(0));
    }
}

TEST(RecordingGfxDeviceTests, InvalidTexCoordUnitIsReported)
{
    Testing::ConsoleCapture capture;
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    // Unit 7 raises no report, while unit 8 raises exactly one with this message.
    device.ImmediateTexCoord(7, 0.5f, 0.5f);
    EXPECT_TRUE(capture.Reports().empty());
    device.ImmediateTexCoord(8, 0.5f, 0.5f);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Invalid unit for texcoord");
}

TEST(RecordingGfxDeviceTests, CombinersBelongToTheCaller)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    TextureCombiners* combiners = device.CreateTextureCombiners(2, nullptr, nullptr);
    ASSERT_NE(combiners, nullptr);
    device.SetTextureCombiners(combiners, nullptr);
    EXPECT_FALSE(device.IsGpuProgramBound());
    device.DeleteTextureCombiners(combiners);
    // DeleteTextureCombiners nulls the caller's pointer.
    EXPECT_EQ(combiners, nullptr);
    // The creating call logs its result after " = " as combiners#1, and the IsGpuProgramBound
    // query is logged too.
    EXPECT_THAT(device.GetCalls(),
        ElementsAre("CreateTextureCombiners(2, null, null) = combiners#1", "SetTextureCombiners(combiners#1, null)",
            "IsGpuProgramBound()", "DeleteTextureCombiners(combiners#1)"));
}

TEST(RecordingGfxDeviceTests, FlagsOfTheRendererLevel)
{
    RecordingGfxDevice es20(kGfxRendererOpenGLES20);
    RecordingGfxDevice es11(kGfxRendererOpenGLES);
    // Only the ES 2.0 device answers true to QueryFlag71. The recording device reports format 0 as
    // its default render texture and has no VBOs, returning null for both.
    EXPECT_TRUE(es20.QueryFlag71());
    EXPECT_FALSE(es11.QueryFlag71());
    EXPECT_FALSE(es20.QueryFlag6());
    EXPECT_TRUE(es20.IsValidState());
    EXPECT_EQ(es20.GetDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(es20.CreateVBO(), nullptr);
    EXPECT_EQ(es20.GetDynamicVBO(), nullptr);
}

} // namespace
