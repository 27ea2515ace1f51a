// Internal calls of VeltoEngine.Camera (clip planes, field of view, aspect,
// matrices, point conversions, the main camera, per-layer cull distances and
// depth texture mode) and VeltoEngine.Gizmos (accepted, nothing drawn).
// Value types cross by reference in the layouts of the native records.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

namespace Velto {

namespace {

Camera* ResolveCamera(MonoObject* self)
{
    return ResolveRequiredHandle<Camera>(self);
}

// A stored value of the camera; 0 when the handle does not resolve (the
// pending exception is thrown on return).
template<class Value, Value (Camera::*kGet)() const>
Value GetStored(MonoObject* self)
{
    const Camera* const camera = ResolveCamera(self);
    return camera != nullptr ? (camera->*kGet)() : Value();
}

template<const Matrix4x4f& (Camera::*kGet)() const>
void GetMatrix(MonoObject* self, Matrix4x4f& outMatrix)
{
    if (const Camera* const camera = ResolveCamera(self))
        outMatrix = (camera->*kGet)();
}

void Camera_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f& matrix)
{
    if (Camera* const camera = ResolveCamera(self))
        camera->SetProjectionMatrix(matrix);
}

// ---- Conversions ----

Vector3f Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f& position)
{
    const Camera* const camera = ResolveCamera(self);
    return camera != nullptr ? camera->WorldToScreenPoint(position) : Vector3f::zero;
}

Vector3f Camera_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f& position)
{
    const Camera* const camera = ResolveCamera(self);
    return camera != nullptr ? camera->WorldToViewportPoint(position) : Vector3f::zero;
}

Ray Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f& position)
{
    const Camera* const camera = ResolveCamera(self);
    return camera != nullptr ? camera->ScreenPointToRay(position) : Ray();
}

MonoObject* Camera_get_main()
{
    return GetManagedTwin(FindMainCamera());
}

// ---- Culling and depth textures ----

// The array is checked before the camera, so its errors win over a null
// camera: a null array is the argument-null error, not a null object. A
// refused array leaves the distances as they were.
void Camera_set_layerCullDistances(MonoObject* self, MonoArray* distances)
{
    if (distances == nullptr) {
        RaiseCorlibException("ArgumentNullException", "layerCullDistances");
        return;
    }
    if (GetManagedArrayLength(distances) != kCullingLayerCount) {
        RaiseVeltoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
        return;
    }
    Camera* const camera = ResolveCamera(self);
    if (camera == nullptr)
        return;
    camera->SetLayerCullDistances(static_cast<const float*>(GetManagedArrayStart(distances, sizeof(float))));
}

// Stored as given: the render loop reads only the bits it knows.
void Camera_set_depthTextureMode(MonoObject* self, int32_t mode)
{
    if (Camera* const camera = ResolveCamera(self))
        camera->SetDepthTextureMode(mode);
}

// ---- Gizmos ----

void Gizmos_INTERNAL_CALL_DrawSphere(const Vector3f&, float)
{
}

void Gizmos_INTERNAL_set_color(const ColorRGBAf&)
{
}

} // namespace

void RegisterCameraBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Camera::get_fieldOfView", &GetStored<float, &Camera::GetFov>},
        {"VeltoEngine.Camera::get_nearClipPlane", &GetStored<float, &Camera::GetNear>},
        {"VeltoEngine.Camera::get_farClipPlane", &GetStored<float, &Camera::GetFar>},
        {"VeltoEngine.Camera::get_aspect", &GetStored<float, &Camera::GetAspect>},
        {"VeltoEngine.Camera::INTERNAL_get_worldToCameraMatrix", &GetMatrix<&Camera::GetWorldToCameraMatrix>},
        {"VeltoEngine.Camera::INTERNAL_get_projectionMatrix", &GetMatrix<&Camera::GetProjectionMatrix>},
        {"VeltoEngine.Camera::INTERNAL_set_projectionMatrix", &Camera_INTERNAL_set_projectionMatrix},
        {"VeltoEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &Camera_INTERNAL_CALL_WorldToScreenPoint},
        {"VeltoEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &Camera_INTERNAL_CALL_WorldToViewportPoint},
        {"VeltoEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &Camera_INTERNAL_CALL_ScreenPointToRay},
        {"VeltoEngine.Camera::get_main", &Camera_get_main},
        {"VeltoEngine.Camera::set_layerCullDistances", &Camera_set_layerCullDistances},
        {"VeltoEngine.Camera::get_depthTextureMode", &GetStored<int, &Camera::GetDepthTextureMode>},
        {"VeltoEngine.Camera::set_depthTextureMode", &Camera_set_depthTextureMode},
        {"VeltoEngine.Gizmos::INTERNAL_CALL_DrawSphere", &Gizmos_INTERNAL_CALL_DrawSphere},
        {"VeltoEngine.Gizmos::INTERNAL_set_color", &Gizmos_INTERNAL_set_color},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
