/*
 * Checks the camera helpers that round float rectangles to whole pixels, flip them between
 * top-left and bottom-left origins, save and restore device matrices, extract frustum planes, and
 * project and unproject points. The device tests run against a recording device that logs each
 * call by name, so a viewport can be checked as the exact call it produced. The fixture installs
 * that device and a render manager whose window rect supplies the height used by the flips. Both
 * are taken down again in reverse order after each test.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/RenderTextureTestCaps.h"

#include <gtest/gtest.h>

#include <memory>

namespace Velto {
namespace {

TEST(CameraUtilTests, RectanglesRoundToWholePixels)
{
    struct RoundCase {
        Rectf rect;
        RectInt expected;
    };
    // Halves round upwards rather than away from zero: -0.5 gives 0, 0.5 gives 1, -1.5 gives -1
    // and 2.5 gives 3, while 10.5 gives 11 and -0.6 gives -1.
    const RoundCase cases[] = {
        {{-0.6f, 1.4f, 10.5f, 9.4f}, {-1, 1, 11, 9}},
        {{0.5f, -0.5f, 0.4f, 100.0f}, {1, 0, 0, 100}},
        {{-1.5f, 2.5f, 3.0f, 4.0f}, {-1, 3, 3, 4}},
    };
    for (const RoundCase& c : cases) {
        // Each case has a distinct x, so the trace shows which case failed.
        SCOPED_TRACE(c.rect.x);
        EXPECT_EQ(RectfToRectInt(c.rect), c.expected);
    }
}

class DeviceMatrixTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The device moves into the global slot and the fixture keeps only a raw pointer, which
        // stays valid until TearDown resets that slot.
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
    }
    void TearDown() override
    {
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        SetGfxDevice(nullptr);
    }

    // Declared before m_Manager, so in member order the object model is ready before the render
    // manager is created.
    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    RecordingGfxDevice* m_Device = nullptr;
};

TEST_F(DeviceMatrixTests, ScreenRectanglesFlipToTheBottomLeftOrigin)
{
    // With a 320 pixel high window, a rect at y 0 with height 50 flips to 320 - 0 - 50 = 270.
    m_Manager->SetWindowRect(Rectf(0, 0, 480, 320));
    RectInt rect{0, 0, 100, 50};
    FlipRectForScreenTarget(*m_Device, rect);
    EXPECT_EQ(rect, (RectInt{0, 270, 100, 50}));
    // Height -40 spans y -20 to 20. With the explicit height 320 that span becomes 300 to 340, so
    // y is 300 and the height turns positive at 40.
    RectInt negative{10, 20, 30, -40};
    FlipRectForScreenTarget(*m_Device, 320, negative);
    EXPECT_EQ(negative, (RectInt{10, 300, 30, 40}));

    // Only calls made after this point are recorded, so the one viewport call stands alone.
    m_Device->ClearCalls();
    // x 0.4 rounds to 0, and the 50 high rect flips to y 270 as above.
    SetDeviceViewportRect(Rectf(0.4f, 0.0f, 100.0f, 50.0f));
    EXPECT_EQ(m_Device->CallsNamed("SetViewport"), std::vector<std::string>{"SetViewport(0, 270, 100, 50)"});
}

// Drawing into a render texture keeps the texture's own bottom-left origin:
// no flip, whatever the window.
TEST_F(DeviceMatrixTests, RectanglesStayAsTheyAreWhileARenderTextureIsActive)
{
    // Render texture caps are switched on here and reset to defaults at the end of the test, so
    // later tests see plain caps.
    Testing::SetRenderTextureTestCaps();
    m_Manager->SetWindowRect(Rectf(0, 0, 480, 320));
    Testing::ScopedObject<RenderTexture> texture = Testing::ScopedObject<RenderTexture>::Create();
    texture->SetWidth(64);
    texture->SetHeight(32);
    ASSERT_TRUE(RenderTexture::SetActive(texture.Get(), -1, 0));
    ASSERT_EQ(RenderTexture::GetActive(), texture.Get());
    // The texture's 64 x 32 size plays no part: a larger rect passes through untouched, and so
    // does the explicit height 320 below.
    RectInt rect{0, 0, 100, 50};
    FlipRectForScreenTarget(*m_Device, rect);
    EXPECT_EQ(rect, (RectInt{0, 0, 100, 50}));
    RectInt negative{10, 20, 30, -40};
    FlipRectForScreenTarget(*m_Device, 320, negative);
    EXPECT_EQ(negative, (RectInt{10, 20, 30, -40}));
    m_Device->ClearCalls();
    SetDeviceViewportRect(Rectf(0.4f, 0.0f, 100.0f, 50.0f));
    EXPECT_EQ(m_Device->CallsNamed("SetViewport"), std::vector<std::string>{"SetViewport(0, 0, 100, 50)"});

    // Back on the screen the same rectangle flips again.
    RenderTexture::SetActive(nullptr, -1, 0);
    FlipRectForScreenTarget(*m_Device, rect);
    EXPECT_EQ(rect, (RectInt{0, 270, 100, 50}));
    GetGraphicsCaps() = GraphicsCaps();
}

TEST_F(DeviceMatrixTests, RestoringPutsTheWorldMatrixBackAfterTheView)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    Matrix4x4f projection;
    projection.SetOrtho(0, 1, 0, 1, -1, 1);
    // Each matrix differs from identity, so a restore that skipped or swapped one would fail the
    // comparisons below.
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    m_Device->SetProjectionMatrix(projection);
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // This replaces the view with identity, which the next check confirms, so the restore has
    // something to undo.
    LoadUnitOrthoProjection(-1.0f, 100.0f, false);
    EXPECT_TRUE(CompareMatricesApprox(m_Device->GetViewMatrix(), Matrix4x4f::identity, 1e-6f));
    RestoreDeviceMatrices(saved);
    EXPECT_TRUE(CompareMatricesApprox(m_Device->GetWorldMatrix(), world, 1e-6f));
    EXPECT_TRUE(CompareMatricesApprox(m_Device->GetViewMatrix(), view, 1e-6f));
    EXPECT_TRUE(CompareMatricesApprox(m_Device->GetProjectionMatrix(), projection, 1e-6f));
}

TEST(CameraUtilTests, FrustumPlanesPointInwardsAndAreNormalised)
{
    Matrix4x4f worldToClip;
    // The matrix holds only a projection, so the camera sits at the origin looking down -z with
    // near 1 and far 100. That puts (0,0,-10) inside every plane, (0,0,-0.5) before the near plane
    // and (0,0,-101) beyond the far plane.
    worldToClip.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    Plane planes[kFrustumPlaneCount];
    // The returned reference is the array's own far entry, not a copy, and its distance equals the
    // far clip of 100.
    const Plane& farPlane = ExtractFrustumPlanes(worldToClip, planes);
    EXPECT_EQ(&farPlane, &planes[kPlaneFar]);
    EXPECT_NEAR(farPlane.distance, 100.0f, 1e-3f);
    for (const Plane& plane : planes) {
        EXPECT_NEAR(Magnitude(plane.normal), 1.0f, 1e-5f);
        EXPECT_GT(plane.GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f);
    }
    EXPECT_LT(planes[kPlaneNear].GetDistanceToPoint(Vector3f(0, 0, -0.5f)), 0.0f);
    EXPECT_LT(planes[kPlaneFar].GetDistanceToPoint(Vector3f(0, 0, -101.0f)), 0.0f);
}

TEST(CameraUtilTests, ProjectingAndUnprojectingMeetAndThePlaneOfTheCameraFails)
{
    // The camera is only translated, so its view direction stays -z.
    const Vector3f cameraPosition(1, 2, 3);
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTR(cameraPosition, Quaternionf::identity);
    Matrix4x4f view;
    view.SetTRInverse(cameraPosition, Quaternionf::identity);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Matrix4x4f worldToClip;
    MultiplyMatrices4x4(projection, view, worldToClip);
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(InvertMatrix4x4(worldToClip, clipToWorld));
    const RectInt viewport{0, 0, 480, 320};

    const Vector3f point(3, 4, -10);
    Vector3f screen;
    ASSERT_TRUE(ProjectWorldPoint(point, cameraToWorld, worldToClip, viewport, screen));
    // screen.z is the depth in front of the camera: 3 - (-10) = 13.
    EXPECT_NEAR(screen.z, 13.0f, 1e-4f);
    Vector3f back;
    ASSERT_TRUE(UnprojectScreenPoint(screen, cameraToWorld, clipToWorld, viewport, back));
    EXPECT_NEAR(back.x, point.x, 1e-3f);
    EXPECT_NEAR(back.y, point.y, 1e-3f);
    EXPECT_NEAR(back.z, point.z, 1e-3f);

    // Starts non-zero to show that a failed projection zeroes its output.
    Vector3f failed(9, 9, 9);
    // (5,5,3) lies in the camera's own z = 3 plane at depth 0, so it cannot be projected.
    EXPECT_FALSE(ProjectWorldPoint(Vector3f(5, 5, 3), cameraToWorld, worldToClip, viewport, failed));
    EXPECT_EQ(failed, Vector3f(0, 0, 0));
}

} // namespace
} // namespace Velto
