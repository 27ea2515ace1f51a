/*
 * Serialises the flare asset, the lens-flare source and the camera's flare-layer component, and
 * connects them to the flare manager. Flare maps an image index to a texture rectangle for its
 * layout and caches the half-texel inset lazily. LensFlare takes a handle from the manager on
 * registration and pushes its position, colour and masks through UpdateFlare whenever its flare
 * changes or after a load. FlareLayer adds its game object's camera to the manager or removes it.
 * Flare and LensFlare are built through CreateUnregistered, which gives them a runtime instance ID
 * before their defaults are set.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Quaternion.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Flare, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Flare)
VELTO_IMPLEMENT_OBJECT_CLASS(LensFlare, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(LensFlare)
VELTO_IMPLEMENT_OBJECT_CLASS(FlareLayer, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(FlareLayer)

namespace {

// Made in code only: the classes are not in the class registry.
template<class T>
T* CreateUnregistered()
{
    // Returns null when Produce fails. Otherwise the instance ID is assigned before
    // ResetToDefaults runs.
    T* const object = static_cast<T*>(T::Produce(AllocatorLabel(), kCreateObjectOnMainThread));
    if (object == nullptr)
        return nullptr;
    NextRuntimeInstanceID(object);
    object->ResetToDefaults();
    return object;
}

// Each flag chooses whether that side moves inward by half a texel; with hx and hy of 0.002, a
// full 0..1 rectangle becomes 0.002..0.998 on both axes.
FlareImageRect Inset(FlareImageRect r, float hx, float hy, bool uMin, bool uMax, bool vMin, bool vMax)
{
    r.uMin += uMin ? hx : 0.0f;
    r.uMax -= uMax ? hx : 0.0f;
    r.vMin += vMin ? hy : 0.0f;
    r.vMax -= vMax ? hy : 0.0f;
    return r;
}

} // namespace

// ---- Flare ----

Flare* FindFlare(InstanceID instanceID)
{
    Object* const object = FindObjectInRegistry(instanceID);
    // Null both when no object has that ID and when the object belongs to another class.
    return object != nullptr && object->GetClassID() == ClassIDs::Flare ? static_cast<Flare*>(object) : nullptr;
}

template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order in the stream, so reordering them changes the format;
    // Align follows the run of bools.
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
    transfer.Transfer(m_Position, "m_Position", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
    transfer.Align();
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
    transfer.Transfer(m_Elements, "m_Elements", 0x800);
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

Flare* Flare::Create()
{
    return CreateUnregistered<Flare>();
}

void Flare::ResetToDefaults()
{
    Super::ResetToDefaults();
    // A new flare starts with one default element rather than none.
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The sentinel is restored after load so the inset is recomputed from the loaded texture on
    // the next GetImageRect call.
    m_HalfTexelX = -1.0f;
    m_HalfTexelY = -1.0f;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Get();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    // A new texture can have another texel size, so the cached inset is dropped.
    m_HalfTexelX = -1.0f;
    m_HalfTexelY = -1.0f;
}

void Flare::ComputeHalfTexel()
{
    const Texture* const texture = m_FlareTexture.Get();
    // Without a texture the inset is zero and rectangles are not shrunk.
    m_HalfTexelX = texture != nullptr ? texture->GetTexelSizeX() * 0.5f : 0.0f;
    m_HalfTexelY = texture != nullptr ? texture->GetTexelSizeY() * 0.5f : 0.0f;
}

FlareImageRect Flare::GetImageRect(uint32_t i)
{
    if (m_HalfTexelX == -1.0f || m_HalfTexelY == -1.0f)
        ComputeHalfTexel();
    const float hx = m_HalfTexelX, hy = m_HalfTexelY;
    // Layout 0 puts image 0 in the top half and the other images in a two-column grid of
    // quarter-height rows counted down from v = 0.5. For image 3, c = 0 and r = 1, which gives u
    // 0..0.5 and v 0..0.25.
    if (m_TextureLayout == 0) {
        if (i == 0)
            return Inset({0.0f, 1.0f, 0.5f, 1.0f}, hx, hy, true, true, true, true);
        const float c = static_cast<float>((i - 1) % 2), r = static_cast<float>((i - 1) / 2);
        return Inset({0.5f * c, 0.5f * (c + 1.0f), 0.5f - 0.25f * (r + 1.0f), 0.5f - 0.25f * r}, hx, hy, true, true,
            true, true);
    }
    // Layout 1 has three fixed images on the left, inset only on their uMax and vMin sides. The
    // rest form a grid of 0.25 by 0.125 cells in the lower right; image 4 gives c = 1, r = 0, so u
    // 0.75..1.0 and v 0.375..0.5.
    if (m_TextureLayout == 1) {
        if (i == 0)
            return Inset({0.0f, 1.0f, 0.5f, 1.0f}, hx, hy, false, true, true, false);
        if (i == 1)
            return Inset({0.0f, 0.5f, 0.25f, 0.5f}, hx, hy, false, true, true, false);
        if (i == 2)
            return Inset({0.0f, 0.5f, 0.0f, 0.25f}, hx, hy, false, true, true, false);
        const float c = static_cast<float>((i - 3) % 2), r = static_cast<float>((i - 3) / 2);
        return Inset({0.5f + 0.25f * c, 0.5f + 0.25f * (c + 1.0f), 0.5f - 0.125f * (r + 1.0f), 0.5f - 0.125f * r},
            hx, hy, true, true, true, true);
    }
    // A grid of (n - 1) x (n - 1) cells; other layout values draw the whole texture.
    if (m_TextureLayout < 2)
        return Inset({0.0f, 1.0f, 0.0f, 1.0f}, hx, hy, true, true, true, true);
    // Layout n of 2 or more uses n - 1 cells per side, with rows counted down from v = 1. For
    // layout 3, k is 0.5 and image 3 gives c = 1, r = 1, so u 0.5..1 and v 0..0.5.
    const uint32_t cells = static_cast<uint32_t>(m_TextureLayout - 1);
    const float k = 1.0f / static_cast<float>(cells);
    const float c = static_cast<float>(i % cells), r = static_cast<float>(i / cells);
    return Inset({k * c, k * (c + 1.0f), 1.0f - k * (r + 1.0f), 1.0f - k * r}, hx, hy, true, true, true, true);
}

// ---- Lens flare ----

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Stream order, as for the flare asset.
    transfer.Transfer(m_Flare, "m_Flare", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

LensFlare* LensFlare::Create()
{
    return CreateUnregistered<LensFlare>();
}

void LensFlare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_Directional = false;
    // Matches the member initialiser in the class.
    m_IgnoreLayers.m_Bits = 6u;
}

void LensFlare::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Values are re-sent only when bit 0 of loadMode is clear and the source already holds a
    // manager slot.
    if ((loadMode & 1) == 0 && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    // An unregistered source holds no slot; RegisterWithManagers sends the flare later.
    if (m_Handle != -1)
        UpdateFlare();
}

void LensFlare::RegisterWithManagers()
{
    // The handle must be set first, because UpdateFlare does nothing while it is -1.
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::UnregisterFromManagers()
{
    if (m_Handle != -1)
        GetFlareManager().RemoveFlare(m_Handle);
    // Reset because AddFlare reuses freed slots; a stale handle would later write over another
    // source's entry.
    m_Handle = -1;
}

void LensFlare::UpdateFlare()
{
    GameObject* const gameObject = GetGameObjectPtr();
    // Without a game object there is no layer to send, so nothing is pushed.
    if (m_Handle == -1 || gameObject == nullptr)
        return;
    Transform* const transform = GetTransformPtr();
    // A directional source sends its world forward axis (+z rotated by the world rotation) instead
    // of a position; the manager reads the value as a direction when the directional flag is set.
    const Vector3f position = m_Directional
        ? RotateVectorByQuat(transform->ComputeWorldRotation(), Vector3f(0.0f, 0.0f, 1.0f))
        : transform->ComputeWorldPosition();
    GetFlareManager().UpdateFlare(m_Handle, m_Flare.Get(), position, m_Directional, m_Brightness, m_Color,
        1 << gameObject->GetLayer(), static_cast<int>(m_IgnoreLayers.m_Bits));
}

// ---- Flare layer ----

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void FlareLayer::RegisterWithManagers()
{
    // Nothing is registered when the game object has no Camera.
    if (Camera* const camera = QueryComponent<Camera>())
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::UnregisterFromManagers()
{
    if (Camera* const camera = QueryComponent<Camera>())
        GetFlareManager().RemoveCamera(*camera);
}

} // namespace Velto
