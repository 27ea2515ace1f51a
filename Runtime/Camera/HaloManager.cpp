/*
 * Keeps the level's halo entries, each keyed by a handle, and joins the render manager as a camera
 * renderable when activated. For the current camera it moves each halo into camera space, skips
 * halos that are too close or whose layer the camera culls, fades halos that are near the camera,
 * and writes the rest as one triangle strip into the device's dynamic vertex buffer. That strip is
 * drawn with an identity view matrix and the shared halo material, which is made on first use.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/BuiltinShaderMaterial.h"
#include "Runtime/Camera/CameraSpaceVertex.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(HaloManager, ClassKind::Concrete)

namespace {

constexpr int kHaloMaterialHideFlags = 13;
// Instance ID of the shared halo material, handed to the built-in material helpers.
InstanceID g_HaloMaterial = 0;

// Every channel times k / 256, rounded down.
ColorRGBA32 ScaleColorRGBA32(const ColorRGBA32& color, int k)
{
    // For example, channel 200 with k 128 gives 25600 >> 8 = 100. The caller only passes k from 0
    // to 255, so a channel never grows.
    const auto scale = [k](uint8_t channel) { return static_cast<uint8_t>((channel * k) >> 8); };
    return ColorRGBA32(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
}

// The 21 strip vertices of one halo: a centre pulled towards the camera and
// a ring of eight points at the halo's depth, the centre repeated between
// them and doubled at both ends so that halos chain with degenerate triangles.
CameraSpaceVertex* WriteHalo(CameraSpaceVertex* out, const Vector3f& p, float s, const ColorRGBA32& color)
{
    // The camera looks down -z, so adding a third of the size moves the centre towards the viewer.
    // With s = 3 the centre sits 1 unit nearer than the ring.
    const CameraSpaceVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * s), color, Vector2f(0.5f, 0.5f)};
    const CameraSpaceVertex ring[9] = {
        {Vector3f(p.x - s, p.y, p.z), color, Vector2f(0.0f, 0.5f)},
        {Vector3f(p.x - s, p.y - s, p.z), color, Vector2f(0.0f, 0.0f)},
        {Vector3f(p.x, p.y - s, p.z), color, Vector2f(0.5f, 0.0f)},
        {Vector3f(p.x + s, p.y - s, p.z), color, Vector2f(1.0f, 0.0f)},
        {Vector3f(p.x + s, p.y, p.z), color, Vector2f(1.0f, 0.5f)},
        {Vector3f(p.x + s, p.y + s, p.z), color, Vector2f(1.0f, 1.0f)},
        {Vector3f(p.x, p.y + s, p.z), color, Vector2f(0.5f, 1.0f)},
        {Vector3f(p.x - s, p.y + s, p.z), color, Vector2f(0.0f, 1.0f)},
        {Vector3f(p.x - s, p.y, p.z), color, Vector2f(0.0f, 0.5f)},
    };
    *out++ = centre;
    // The vertices run centre, centre, r0, centre, r1, and so on. Every other triangle (ri,
    // centre, ri+1) is a real wedge, and the ones between them are degenerate. The ring's first
    // and last points are the same, which closes the star. That gives 1 + 18 + 2 = 21 vertices.
    for (const CameraSpaceVertex& point : ring) {
        *out++ = centre;
        *out++ = point;
    }
    *out++ = centre;
    *out++ = centre;
    return out;
}

} // namespace

HaloManager* GetHaloManager()
{
    // Null when the slot is empty or holds another type.
    return DynamicObjectCast<HaloManager>(GetManagerByIndex(kHaloManagerSlot));
}

HaloManager::~HaloManager()
{
    // Only a manager that ActivateAfterLoad registered takes itself out again.
    if (m_Registered) {
        if (RenderManager* const manager = GetRenderManager())
            manager->RemoveCameraRenderable(*this);
    }
}

void HaloManager::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The flag stops repeated activations from adding the renderable twice.
    if (!m_Registered) {
        if (RenderManager* const manager = GetRenderManager()) {
            manager->AddCameraRenderable(*this, kRenderQueue);
            m_Registered = true;
        }
    }
    GetHaloMaterial();
}

Material* HaloManager::GetHaloMaterial()
{
    return GetBuiltinShaderMaterial(g_HaloMaterial, "Internal-Halo.shader", kHaloMaterialHideFlags);
}

void HaloManager::CleanupHaloMaterial()
{
    DestroyBuiltinShaderMaterial(g_HaloMaterial);
}

// ---- The halo list ----

bool HaloManager::IsHandleUsed(int32_t handle) const
{
    return std::any_of(m_Halos.begin(), m_Halos.end(), [handle](const HaloEntry& entry) { return entry.handle == handle; });
}

int HaloManager::NextHandle()
{
    // The first handle of an empty list is 1.
    if (m_Halos.empty())
        return 1;
    const int32_t last = m_Halos.back().handle;
    // Entries are appended and removing keeps their order, so until a wrap the last handle is the
    // highest one and the next value up is free. After a wrap, the next value may already be
    // taken.
    if (last < std::numeric_limits<int32_t>::max() && !(m_HandlesWrapped && IsHandleUsed(last + 1)))
        return last + 1;
    // The handles reached the top once: from now on a handle may follow a
    // lower one, so the lowest one no entry holds is taken.
    m_HandlesWrapped = true;
    std::vector<int32_t> used;
    used.reserve(m_Halos.size());
    for (const HaloEntry& entry : m_Halos)
        used.push_back(entry.handle);
    std::sort(used.begin(), used.end());
    // Walks the sorted handles to find the lowest gap. With {1, 2, 4}, for example, candidate
    // becomes 3.
    int32_t candidate = 1;
    for (const int32_t handle : used) {
        if (handle > candidate)
            break;
        if (handle == candidate)
            ++candidate;
    }
    // 0 means no handle is free.
    return candidate > 0 ? candidate : 0;
}

int HaloManager::AddHalo()
{
    const int handle = NextHandle();
    // The 0 for "no free handle" is passed on and nothing is added.
    if (handle == 0)
        return 0;
    HaloEntry entry;
    entry.handle = handle;
    m_Halos.push_back(entry);
    return handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layerBit)
{
    for (HaloEntry& entry : m_Halos) {
        if (entry.handle == handle) {
            entry.position = position;
            entry.color = color;
            entry.size = size;
            entry.layerBit = layerBit;
            return;
        }
    }
}

void HaloManager::RemoveHalo(int handle)
{
    // Removes every entry holding the handle; an unknown handle changes nothing.
    std::erase_if(m_Halos, [handle](const HaloEntry& entry) { return entry.handle == handle; });
}

// ---- Drawing ----

void HaloManager::RenderRenderable(int)
{
    if (m_Halos.empty())
        return;
    const RenderManager* const manager = GetRenderManager();
    Camera* const camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Material* const material = GetHaloMaterial();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* const vbo = device.GetDynamicVBO();
    if (camera == nullptr || material == nullptr || vbo == nullptr)
        return;
    // Only the first kMaxDrawnHalos entries are looked at, whether they are visible or not.
    const size_t count = std::min(m_Halos.size(), kMaxDrawnHalos);
    void* memory = nullptr;
    // Room is reserved for the whole capped count; ReleaseChunk later keeps only what was written.
    if (!vbo->ReserveChunk(kCameraSpaceVertexMask, static_cast<uint32_t>(count * kVerticesPerHalo), 0,
            kDynamicPrimitiveTriangleStrip, &memory, nullptr))
        return;
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const uint32_t mask = camera->GetCullingMask();
    CameraSpaceVertex* out = static_cast<CameraSpaceVertex*>(memory);
    uint32_t drawn = 0;
    for (size_t i = 0; i < count; ++i) {
        const HaloEntry& entry = m_Halos[i];
        const float s = entry.size;
        const Vector3f p = view.MultiplyPoint3(entry.position);
        // A halo must be at least its size in front of the camera, and the negated test also drops
        // a NaN depth. With s = 5, p.z = -4 is skipped.
        if (!(p.z <= -s) || (static_cast<uint32_t>(entry.layerBit) & mask) == 0)
            continue;
        ColorRGBA32 color = entry.color;
        // Between one and two sizes from the camera the halo fades in.
        if (p.z > -2.0f * s)
            color = ScaleColorRGBA32(color, static_cast<int>(std::lround(255.0f * (-p.z / s) - 255.0f)));
        out = WriteHalo(out, p, s, ToDeviceVertexColor(color));
        ++drawn;
    }
    // Only the vertices actually written are kept.
    vbo->ReleaseChunk(drawn * kVerticesPerHalo, 0);
    if (drawn == 0)
        return;
    // The vertices are already in camera space, so the view matrix is set to identity for the
    // draw, and the saved matrices are restored afterwards.
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    device.SetViewMatrix(Matrix4x4f::identity);
    const ChannelAssigns* const channels = material->SetPassWithShader(0, material->GetShader(), 0);
    if (channels != nullptr)
        vbo->DrawChunk(*channels, drawn * 19);
    RestoreDeviceMatrices(saved);
}

} // namespace Velto
