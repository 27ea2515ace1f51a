#pragma once
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

// Small routines shared by cameras, the culler, the skybox, image filters and
// GUI drawing: the device's three matrices saved and restored, orthographic
// set-ups (with the device's half-pixel offset), float rectangles turned into
// device viewports and flipped for the screen's bottom-left origin, frustum
// planes, and points projected and unprojected. Main thread.
namespace Velto {

class GfxDevice;

inline constexpr int kFrustumPlaneCount = 6;
// Plane order: left, right, bottom, top, near, far.
enum FrustumPlane { kPlaneLeft = 0, kPlaneRight, kPlaneBottom, kPlaneTop, kPlaneNear, kPlaneFar };

struct DeviceMatrices {
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};

// A rectangle in whole device pixels.
struct RectInt {
    int x, y, width, height;
    bool operator==(const RectInt& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
};

void SaveDeviceMatrices(DeviceMatrices& outMatrices);
// View first: setting the view resets the device's world matrix.
void RestoreDeviceMatrices(const DeviceMatrices& matrices);

// (0.5, 0.5) on devices that add half a texel, the y offset negated when
// drawing to the screen; else zero.
Vector2f GetHalfPixelOffset();
void ApplyHalfPixelOffsetToOrtho(bool flip, Matrix4x4f& matrix);
// A unit orthographic projection (0..1 on both axes) and an identity view.
void LoadUnitOrthoProjection(float zNear, float zFar, bool noOffset);
void MakeOrthoMatrixForRect(const Rectf& rect, Matrix4x4f& outMatrix);
void LoadPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool identityView, bool flip);

// x and y rounded to the nearest pixel (halves up), sizes truncated after
// adding a half.
RectInt RectfToRectInt(const Rectf& rect);
// Between the window's top-left origin and the device's bottom-left one when
// drawing to the screen; unchanged into a render texture or on a device that
// needs no flip. The screen height is the render manager's window height.
void FlipRectForScreenTarget(const GfxDevice& device, RectInt& rect);
void FlipRectForScreenTarget(const GfxDevice& device, int screenHeight, RectInt& rect);
void SetDeviceViewportRect(const Rectf& rect);
// The window rectangle as viewport with a pixel-exact projection.
void SetupPixelCorrectWindowViewport();

// The six normalised planes of a world-to-clip matrix; returns the far plane.
const Plane& ExtractFrustumPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[kFrustumPlaneCount]);

// m times (v, 1) divided by w; false with (0, 0, 0) when |w| <= 1e-7.
bool PerspectiveMultiplyPoint3(const Matrix4x4f& m, const Vector3f& v, Vector3f& outPoint);
// A pixel position (x, y) at distance z in front of the camera to world space.
bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& viewport, Vector3f& outPoint);
// A world point to pixels (x, y) and its distance in front of the camera (z).
bool ProjectWorldPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                       const RectInt& viewport, Vector3f& outPoint);

inline Vector3f GetMatrixTranslation(const Matrix4x4f& m)
{
    return Vector3f(m[12], m[13], m[14]);
}
inline Vector3f GetMatrixAxisZ(const Matrix4x4f& m)
{
    return Vector3f(m[8], m[9], m[10]);
}
// Divides the normal and the distance by the normal's length.
void NormalizePlane(Plane& plane);
// No guard for zero length.
Vector3f NormalizeVector3f(const Vector3f& v);

} // namespace Velto
