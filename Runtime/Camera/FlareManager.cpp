/*
 * Keeps one slot per flare source and, for each camera with a flare layer, one brightness per
 * slot. A source takes a slot with AddFlare, fills it with UpdateFlare and frees it with
 * RemoveFlare; each camera's brightness vector is kept as long as the slot list. RenderFlares
 * works on the current camera. It first fades each brightness toward 1 or 0, depending on whether
 * the source is inside the viewport and not hidden by a physics raycast. It then draws each lit
 * flare's elements as camera-space quads in one dynamic-VBO chunk per flare, setting the shader
 * pass again only when the texture changes.
 */
#include "Runtime/Camera/FlareManager.h"

#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/BuiltinShaderMaterial.h"
#include "Runtime/Camera/CameraSpaceVertex.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Ray.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

constexpr int kFlareMaterialHideFlags = 13;
// Directional sources have no distance, so their occlusion ray has this fixed length.
constexpr float kDirectionalRayLength = 10000.0f;
constexpr float kFadeRate = 3.0f;   // full brightness in a third of a second
// Instance ID of the flare material, handed to the built-in material helpers that make and destroy
// it.
InstanceID g_FlareMaterial = 0;

// Looked up on each use: the name registry starts again with the shader system.
FastPropertyName FlareTextureProperty()
{
    return FastPropertyName::LookupOrRegister("_FlareTexture");
}

Camera* CurrentCamera()
{
    // Without a render manager there is no current camera, and both per-camera entry points return
    // at once.
    const RenderManager* const manager = GetRenderManager();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

// Whether a collider on a layer outside the ignore mask hides the source;
// without a physics manager nothing does.
bool IsOccluded(const Vector3f& origin, const Vector3f& direction, float distance, int ignoreMask)
{
    GameManager* const physics = GetManagerByIndex(kPhysicsManagerSlot);
    if (physics == nullptr)
        return false;
    // The raycast gets the complement of the ignore mask, so only colliders on layers that are not
    // ignored can hide the source.
    return physics->RaycastScene(Ray(origin, direction), distance, ~ignoreMask, nullptr);
}

bool IsSourceVisible(const Camera& camera, const FlareEntry& entry)
{
    const Vector3f origin = camera.GetWorldPosition();
    // A directional source's stored direction is added to the camera position to give a point that
    // can be projected.
    const Vector3f vp = camera.WorldToViewportPoint(entry.directional ? origin + entry.position : entry.position);
    // The negated comparison also rejects a NaN depth. Directional sources skip the far check.
    if (!entry.directional && !(vp.z < camera.GetFar()))
        return false;
    // Strictly inside: a source exactly on the viewport edge counts as hidden.
    if (!(vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f))
        return false;
    if (entry.directional)
        return !IsOccluded(origin, -entry.position, kDirectionalRayLength, entry.ignoreMask);
    const Vector3f toSource = entry.position - origin;
    const float distance = Magnitude(toSource);
    // A source at the camera position counts as visible with no ray, which also avoids dividing by
    // zero.
    if (!(distance > 0.0f))
        return true;
    return !IsOccluded(origin, toSource / distance, distance, entry.ignoreMask);
}

ColorRGBAf ScaleColor(const ColorRGBAf& color, float k)
{
    return ColorRGBAf(color.r * k, color.g * k, color.b * k, color.a * k);
}

} // namespace

FlareManager& GetFlareManager()
{
    // Built on first call and shared by every caller.
    static FlareManager manager;
    return manager;
}

Material* FlareManager::GetFlareMaterial()
{
    return GetBuiltinShaderMaterial(g_FlareMaterial, "Internal-Flare.shader", kFlareMaterialHideFlags);
}

void FlareManager::CleanupFlareMaterial()
{
    DestroyBuiltinShaderMaterial(g_FlareMaterial);
}

// ---- Entries and cameras ----

int FlareManager::AddFlare()
{
    // The first free slot is reused. It is reset and its brightness is zeroed for every camera, so
    // a new source starts dark; otherwise a slot is appended to the entries and to every camera's
    // vector, keeping the lengths equal.
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (!m_Entries[i].used) {
            m_Entries[i] = FlareEntry();
            for (auto& [camera, values] : m_Brightness)
                values[i] = 0.0f;
            return static_cast<int>(i);
        }
    }
    m_Entries.push_back(FlareEntry());
    for (auto& [camera, values] : m_Brightness)
        values.push_back(0.0f);
    return static_cast<int>(m_Entries.size() - 1);
}

void FlareManager::RemoveFlare(int index)
{
    // Out-of-range indices are ignored. A freed slot stays in the vector so the other sources'
    // handles keep their meaning.
    if (index >= 0 && static_cast<size_t>(index) < m_Entries.size())
        m_Entries[static_cast<size_t>(index)].used = false;
}

void FlareManager::UpdateFlare(int index, Flare* flare, const Vector3f& position, bool directional, float brightness,
    const ColorRGBAf& color, int layerBit, int ignoreMask)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[static_cast<size_t>(index)];
    // The flare is kept as an instance ID and resolved on every render, so a destroyed flare is
    // skipped rather than dereferenced.
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerBit = layerBit;
    entry.ignoreMask = ignoreMask;
}

void FlareManager::AddCamera(Camera& camera)
{
    // The vector is sized to the current slot count and zeroed; adding a camera again resets its
    // brightness.
    m_Brightness[camera.GetInstanceID()].assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Brightness.erase(camera.GetInstanceID());
}

float FlareManager::GetBrightness(const Camera& camera, int index) const
{
    const auto found = m_Brightness.find(camera.GetInstanceID());
    // An unknown camera or index reads as 0.
    if (found == m_Brightness.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        return 0.0f;
    return found->second[static_cast<size_t>(index)];
}

// ---- Per camera ----

void FlareManager::UpdateBrightness()
{
    Camera* const camera = CurrentCamera();
    if (camera == nullptr)
        return;
    const auto found = m_Brightness.find(camera->GetInstanceID());
    if (found == m_Brightness.end())
        return;
    std::vector<float>& values = found->second;
    const TimeManager* const time = GetTimeManager();
    // While playing, the step is the fade rate times the frame time: at 1/60 s it is 0.05, so
    // fading in takes 20 frames and fading out takes 40 at half the step. Otherwise the step is 3,
    // which jumps straight to 1 or 0.
    const float step = IsWorldPlaying() && time != nullptr ? kFadeRate * time->GetDeltaTime() : kFadeRate;
    for (size_t i = 0; i < m_Entries.size() && i < values.size(); ++i) {
        const FlareEntry& entry = m_Entries[i];
        // A source whose own layer bit is in its ignore mask is skipped and keeps its brightness.
        if (!entry.used || (entry.layerBit & entry.ignoreMask) != 0)
            continue;
        float& b = values[i];
        if (IsSourceVisible(*camera, entry)) {
            if (b < 1.0f)
                b = std::min(1.0f, b + step);
        } else if (b > 0.0f) {
            b = std::max(0.0f, b - step * 0.5f);
        }
    }
}

void FlareManager::RenderFlares()
{
    Camera* const camera = CurrentCamera();
    Material* const material = GetFlareMaterial();
    if (camera == nullptr || material == nullptr || material->GetShader() == nullptr)
        return;
    // Only the current camera's values are advanced, so each camera fades independently and only
    // on the frames it draws flares.
    UpdateBrightness();
    const auto found = m_Brightness.find(camera->GetInstanceID());
    if (found == m_Brightness.end())
        return;
    const std::vector<float>& values = found->second;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // Vertex positions are computed in camera space below, so the device gets an identity view;
    // the projection is kept.
    device.SetViewMatrix(Matrix4x4f::identity);
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const float zNear = camera->GetNear();
    const ChannelAssigns* channels = nullptr;
    // The -1 texture ID and null channels force a pass set-up for the first drawn flare; a flare
    // with no texture uses ID 0.
    InstanceID lastTexture = -1;
    for (size_t i = 0; i < m_Entries.size() && i < values.size(); ++i) {
        const FlareEntry& entry = m_Entries[i];
        // Fully faded sources draw nothing.
        if (!entry.used || !(values[i] > 0.0f))
            continue;
        Flare* const flare = FindFlare(entry.flare);
        if (flare == nullptr)
            continue;
        // A directional source is placed along the direction to the light at twice the near
        // distance, rotated as a vector: a near plane of 0.3 puts it 0.6 units from the camera. A
        // point source is transformed as a point.
        const Vector3f p = entry.directional ? view.MultiplyVector3(entry.position * (-2.0f * zNear))
                                             : view.MultiplyPoint3(entry.position);
        Texture* const texture = flare->GetTexture();
        const InstanceID textureID = texture != nullptr ? texture->GetInstanceID() : 0;
        // The texture property is set before the pass is applied so the pass picks it up;
        // consecutive flares with the same texture reuse the channel assignments.
        if (channels == nullptr || textureID != lastTexture) {
            if (ShaderText::g_GlobalProperties != nullptr)
                ShaderText::g_GlobalProperties->SetTexture(FlareTextureProperty(), texture);
            channels = material->SetPassWithShader(0, material->GetShader(), 0);
            lastTexture = textureID;
        }
        // No drawing when the pass gave no channel assignments.
        if (channels != nullptr)
            DrawFlare(*flare, p, values[i] * entry.brightness, entry.color, *channels);
    }
    // The saved matrices are restored after every flare has been drawn.
    RestoreDeviceMatrices(saved);
}

void FlareManager::DrawFlare(Flare& flare, const Vector3f& p, float brightness, const ColorRGBAf& light,
    const ChannelAssigns& channels)
{
    // d is the source's direction from the screen centre in camera x and y; within about 0.003 of
    // the centre it falls back to (1, 0).
    const float lengthSquared = p.x * p.x + p.y * p.y;
    Vector2f d(1.0f, 0.0f);
    if (lengthSquared > 1e-5f) {
        const float inv = 1.0f / std::sqrt(lengthSquared);
        d = Vector2f(p.x * inv, p.y * inv);
    }
    float b = brightness;
    if (flare.GetUseFog()) {
        const RenderSettings* const settings = GetRenderSettings();
        // Brightness is reduced by the fog factor at the source's depth.
        if (settings != nullptr)
            b *= 1.0f - settings->CalculateFogFactor(p.z);
    }
    const std::vector<FlareElement>& elements = flare.GetElements();
    DynamicVBO* const vbo = GetGfxDevice().GetDynamicVBO();
    void* memory = nullptr;
    // Four vertices per element. Nothing is drawn with no elements, no dynamic VBO or a failed
    // reservation.
    if (elements.empty() || vbo == nullptr
        || !vbo->ReserveChunk(kCameraSpaceVertexMask, static_cast<uint32_t>(elements.size() * 4), 0,
            kDynamicPrimitiveQuads, &memory, nullptr))
        return;
    CameraSpaceVertex* out = static_cast<CameraSpaceVertex*>(memory);
    for (const FlareElement& e : elements) {
        const FlareImageRect r = flare.GetImageRect(e.m_ImageIndex);
        // Size grows with depth to offset perspective: a size of 0.5 at depth 10 gives 0.05.
        // Zooming elements also shrink as the brightness falls.
        float a = e.m_Size * p.z * 0.01f;
        if (e.m_Zoom)
            a *= b;
        // Without rotation the corners are (-a, -a), (a, -a), (a, a) and (-a, a). With rotation
        // and d = (1, 0), sx is 1.4a and sy is 0, giving the diamond (-1.4a, 0), (0, -1.4a),
        // (1.4a, 0), (0, 1.4a).
        const float sx = e.m_Rotate ? 1.4f * a * d.x : a;
        const float sy = e.m_Rotate ? 1.4f * a * d.y : a;
        // Moves from the source toward the point (0, 0, p.z) on the view axis at the same depth:
        // 0.5 is halfway, and values above 1 go past the centre.
        const Vector3f c = p * (1.0f - e.m_Position) + Vector3f(0.0f, 0.0f, p.z) * e.m_Position;
        ColorRGBAf color = e.m_Color;
        // Light-coloured elements are scaled by brightness only when they fade; other elements are
        // always scaled.
        if (e.m_UseLightColor) {
            color = ColorRGBAf(color.r * light.r, color.g * light.g, color.b * light.b, color.a * light.a);
            if (e.m_Fade)
                color = ScaleColor(color, b);
        } else {
            color = ScaleColor(color, b);
        }
        // Converted to the byte order the device expects for vertex colours.
        const ColorRGBA32 packed = ToDeviceVertexColor(ConvertColorToColor32(color));
        *out++ = {Vector3f(c.x - sx, c.y - sy, c.z), packed, Vector2f(r.uMax, r.vMax)};
        *out++ = {Vector3f(c.x + sy, c.y - sx, c.z), packed, Vector2f(r.uMin, r.vMax)};
        *out++ = {Vector3f(c.x + sx, c.y + sy, c.z), packed, Vector2f(r.uMin, r.vMin)};
        *out++ = {Vector3f(c.x - sy, c.y + sx, c.z), packed, Vector2f(r.uMax, r.vMin)};
    }
    const uint32_t vertices = static_cast<uint32_t>(elements.size() * 4);
    // Releases exactly the number of vertices reserved and written above.
    vbo->ReleaseChunk(vertices, 0);
    vbo->DrawChunk(channels, vertices / 2);
}

} // namespace Velto
