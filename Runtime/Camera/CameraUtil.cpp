/*
 * Helpers shared by camera and overlay drawing: saving and restoring device matrices, pixel-exact
 * orthographic projections and viewports, frustum plane extraction, and conversions between world
 * and screen points. The half-texel offset and the bottom-left flip both depend on whether the
 * target is the screen, which is read from RenderTexture::GetActive, so the active render texture
 * must be set before these helpers run. Where the render manager is missing, the viewport helpers
 * fall back to a zero screen height or a 128 by 128 window.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velto {

namespace {

// The screen is the target exactly when no render texture is active; the offset and flip helpers
// below branch on this.
bool DrawsToScreen()
{
    return RenderTexture::GetActive() == nullptr;
}

// One row of a matrix, for the plane sums of ExtractFrustumPlanes.
struct Vector4Row {
    float x, y, z, w;
    Vector4Row operator+(const Vector4Row& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4Row operator-(const Vector4Row& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
};

// Dot of one matrix row with (v, 1), giving that row's homogeneous coordinate of the point.
float Row4Dot(const Matrix4x4f& m, int row, const Vector3f& v)
{
    return m.Get(row, 0) * v.x + m.Get(row, 1) * v.y + m.Get(row, 2) * v.z + m.Get(row, 3);
}

} // namespace

void SaveDeviceMatrices(DeviceMatrices& outMatrices)
{
    GfxDevice& device = GetGfxDevice();
    outMatrices.world = device.GetWorldMatrix();
    outMatrices.view = device.GetViewMatrix();
    outMatrices.projection = device.GetProjectionMatrix();
}

// Pairs with SaveDeviceMatrices, putting back all three matrices after temporary drawing.
void RestoreDeviceMatrices(const DeviceMatrices& matrices)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(matrices.view);
    device.SetWorldMatrix(matrices.world);
    device.SetProjectionMatrix(matrices.projection);
}

Vector2f GetHalfPixelOffset()
{
    if (!GetGfxDevice().UsesHalfTexelOffset())
        return Vector2f(0.0f, 0.0f);
    // A half pixel on both axes, with y negated on the screen: (0.5, -0.5) for the screen, (0.5,
    // 0.5) for a render texture, and zero on devices without the offset.
    return Vector2f(0.5f, DrawsToScreen() ? -0.5f : 0.5f);
}

void ApplyHalfPixelOffsetToOrtho(bool flip, Matrix4x4f& matrix)
{
    const Vector2f offset = GetHalfPixelOffset();
    const float offsetY = flip ? -offset.y : offset.y;
    // Moves the translation column by scale times offset, shifting the volume by the offset in
    // pixels: for a 640-wide rect m00 is 2/640, so the x translation drops by 0.5 times 2/640.
    matrix.Get(0, 3) -= matrix.Get(0, 0) * offset.x;
    matrix.Get(1, 3) -= matrix.Get(1, 1) * offsetY;
}

void LoadUnitOrthoProjection(float zNear, float zFar, bool noOffset)
{
    GfxDevice& device = GetGfxDevice();
    float dx = 0.0f;
    float dy = 0.0f;
    if (device.UsesHalfTexelOffset() && !noOffset) {
        int viewport[4];
        device.GetViewport(viewport);
        // Half a pixel in unit coordinates, so a 640-wide viewport gives dx = 0.5/640; a zero size
        // leaves the offset at 0 rather than dividing by it.
        dx = viewport[2] != 0 ? 0.5f / static_cast<float>(viewport[2]) : 0.0f;
        dy = viewport[3] != 0 ? 0.5f / static_cast<float>(viewport[3]) : 0.0f;
        if (DrawsToScreen())
            dy = -dy;
    }
    Matrix4x4f projection;
    // Maps the offset unit square onto the viewport; with the identity view set next, vertices are
    // given directly in 0..1.
    projection.SetOrtho(dx, dx + 1.0f, dy, dy + 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void MakeOrthoMatrixForRect(const Rectf& rect, Matrix4x4f& outMatrix)
{
    // Depth is fixed at -1..100 for pixel-space drawing, whatever the rect.
    outMatrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void LoadPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool identityView, bool flip)
{
    Matrix4x4f projection;
    MakeOrthoMatrixForRect(rect, projection);
    ApplyHalfPixelOffsetToOrtho(flip, projection);
    device.SetProjectionMatrix(projection);
    if (identityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

RectInt RectfToRectInt(const Rectf& rect)
{
    // Positions round to nearest through floor(v + 0.5), so -0.4 becomes 0 and 2.5 becomes 3;
    // sizes add 0.5 and truncate, which matches rounding for non-negative sizes.
    return RectInt{static_cast<int>(std::floor(rect.x + 0.5f)), static_cast<int>(std::floor(rect.y + 0.5f)),
                   static_cast<int>(rect.width + 0.5f), static_cast<int>(rect.height + 0.5f)};
}

void FlipRectForScreenTarget(const GfxDevice& device, int screenHeight, RectInt& rect)
{
    // The GL devices draw with a bottom-left origin; others need no flip.
    if (!DrawsToScreen() || !device.UsesOpenGLTextureCoords())
        return;
    // Turns a top-origin y into a bottom-origin one: height 480, y 10, h 100 gives min(470, 370) =
    // 370, and the min plus abs also handle a negative height.
    rect.y = std::min(screenHeight - rect.y, screenHeight - rect.y - rect.height);
    rect.height = std::abs(rect.height);
}

void FlipRectForScreenTarget(const GfxDevice& device, RectInt& rect)
{
    const RenderManager* manager = GetRenderManager();
    // Without a render manager the screen height is taken as 0.
    const int screenHeight = manager != nullptr ? static_cast<int>(manager->GetWindowRect().height) : 0;
    FlipRectForScreenTarget(device, screenHeight, rect);
}

void SetDeviceViewportRect(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = RectfToRectInt(rect);
    FlipRectForScreenTarget(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
}

void SetupPixelCorrectWindowViewport()
{
    const RenderManager* manager = GetRenderManager();
    // Falls back to a 128 by 128 window when no render manager exists.
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    const RectInt whole = RectfToRectInt(window);
    // The viewport uses the rounded window rectangle, while the projection below uses the
    // unrounded one.
    SetDeviceViewportRect(Rectf(static_cast<float>(whole.x), static_cast<float>(whole.y),
                                static_cast<float>(whole.width), static_cast<float>(whole.height)));
    LoadPixelOrthoProjection(window, GetGfxDevice(), true, false);
}

const Plane& ExtractFrustumPlanes(const Matrix4x4f& m, Plane outPlanes[kFrustumPlaneCount])
{
    // Rows of the column-major matrix: row i = m[i], m[4 + i], m[8 + i], m[12 + i].
    auto row = [&](int i) { return Vector4Row{m[i], m[4 + i], m[8 + i], m[12 + i]}; };
    const Vector4Row r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Each plane is row 3 plus or minus row 0, 1 or 2, the clip test -w <= x, y, z <= w, giving
    // one pair of planes per axis x, y, z.
    const Vector4Row sums[kFrustumPlaneCount] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < kFrustumPlaneCount; ++i) {
        outPlanes[i] = Plane(Vector3f(sums[i].x, sums[i].y, sums[i].z), sums[i].w);
        // Normalised so that each plane's distance is in world units.
        NormalizePlane(outPlanes[i]);
    }
    return outPlanes[kPlaneFar];
}

bool PerspectiveMultiplyPoint3(const Matrix4x4f& m, const Vector3f& v, Vector3f& outPoint)
{
    const float w = Row4Dot(m, 3, v);
    // A w within 1e-7 of zero means the point lies on the camera's plane; the output is zeroed and
    // false returned.
    if (std::fabs(w) <= 1e-7f) {
        outPoint = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    outPoint = Vector3f(Row4Dot(m, 0, v) / w, Row4Dot(m, 1, v) / w, Row4Dot(m, 2, v) / w);
    return true;
}

bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& viewport, Vector3f& outPoint)
{
    // Screen to NDC inside the viewport, so x at viewport.x plus half the width maps to 0; the
    // fixed depth 0.95 only picks a point on the pixel's ray, and its depth is replaced below.
    const Vector3f ndc((screen.x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f,
                       (screen.y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f,
                       0.95f);
    Vector3f p;
    if (!PerspectiveMultiplyPoint3(clipToWorld, ndc, p)) {
        outPoint = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f cameraPosition = GetMatrixTranslation(cameraToWorld);
    const Vector3f axisZ = GetMatrixAxisZ(cameraToWorld);
    // Depth of p in front of the camera, measured against the negated Z axis of camera-to-world.
    const float distance = -Dot(axisZ, p - cameraPosition);
    if (std::fabs(distance) < 1e-6f) {
        outPoint = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // A clip-to-world whose last row is exactly (0, 0, 0, 1) is treated as orthographic.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    // Perspective scales the ray from the camera so its depth equals screen.z (depth 5 with z 10
    // doubles the offset); orthographic slides p along the view axis until its depth is z.
    if (perspective)
        outPoint = cameraPosition + (p - cameraPosition) * (screen.z / distance);
    else
        outPoint = p + axisZ * (distance - screen.z);
    return true;
}

bool ProjectWorldPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                       const RectInt& viewport, Vector3f& outPoint)
{
    Vector3f clip;
    if (!PerspectiveMultiplyPoint3(worldToClip, point, clip)) {
        outPoint = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f cameraPosition = GetMatrixTranslation(cameraToWorld);
    // NDC -1..1 maps to viewport pixels, so x = 0 gives viewport.x plus half the width; z is the
    // world depth along the view direction, not the clip depth.
    outPoint = Vector3f(static_cast<float>(viewport.x) + (clip.x + 1.0f) * static_cast<float>(viewport.width) * 0.5f,
                        static_cast<float>(viewport.y) + (clip.y + 1.0f) * static_cast<float>(viewport.height) * 0.5f,
                        -Dot(GetMatrixAxisZ(cameraToWorld), point - cameraPosition));
    return true;
}

void NormalizePlane(Plane& plane)
{
    const float length = Magnitude(plane.normal);
    // Normal and distance are divided by the same length, so the plane's position is unchanged.
    plane.normal = plane.normal / length;
    plane.distance /= length;
}

Vector3f NormalizeVector3f(const Vector3f& v)
{
    return v / Magnitude(v);
}

} // namespace Velto
