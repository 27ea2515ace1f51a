// Internal calls of VeltoEngine.Texture, VeltoEngine.Texture2D and
// VeltoEngine.RenderTexture: sizes and sampling settings, textures made by
// scripts, pixel access to readable textures, temporary render textures and
// the active render target.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Velto {

namespace {

// ---- Texture ----

// A value of the handle's object; NullReferenceException without one.
template<class T, int (T::*kGet)() const>
int32_t GetValue(MonoObject* handle)
{
    T* object = ResolveRequiredHandle<T>(handle);
    return object != nullptr ? (object->*kGet)() : 0;
}

// Sets a value of the handle's object. Texture sampling settings: an equal
// value does nothing. Render-texture sizes and formats: refused (logged) once
// its surfaces exist.
template<class T, void (T::*kSet)(int)>
void SetValue(MonoObject* handle, int32_t value)
{
    if (T* object = ResolveRequiredHandle<T>(handle))
        (object->*kSet)(value);
}

void Texture_Internal_GetTexelSize(MonoObject* texture, Vector2f& value)
{
    if (Texture* resolved = ResolveRequiredHandle<Texture>(texture))
        value = Vector2f(resolved->GetTexelSizeX(), resolved->GetTexelSizeY());
}

// ---- Texture2D ----

constexpr const char* kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";

// The texture of a pixel call: raises NullReferenceException when there is
// none and VeltoException when its memory is not readable from scripts.
Texture2D* ResolveReadableTexture(MonoObject* self)
{
    Texture2D* texture = ResolveRequiredHandle<Texture2D>(self);
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsReadable()) {
        RaiseVeltoException(kNotReadableMessage, texture->GetName());
        return nullptr;
    }
    return texture;
}

// A negative block size would reach the image code as a huge or wrapped
// count: refused here with VeltoException. True when the size may be used.
bool CheckBlockSize(const char* call, int32_t blockWidth, int32_t blockHeight)
{
    if (blockWidth >= 0 && blockHeight >= 0)
        return true;
    RaiseVeltoException("%s: the block size %d x %d is negative; width and height must be 0 or more", call,
                        blockWidth, blockHeight);
    return false;
}

// Colours of a GetPixels block, counted in 64 bits: -1 when the colour array
// would not fit in 2 GB (no texture level is that large).
int64_t CountBlockColors(int32_t blockWidth, int32_t blockHeight)
{
    const int64_t count = static_cast<int64_t>(blockWidth) * blockHeight;
    constexpr int64_t kMaxColors = std::numeric_limits<int32_t>::max() / static_cast<int64_t>(sizeof(ColorRGBAf));
    return count <= kMaxColors ? count : -1;
}

// Makes the engine texture of a new managed Texture2D and binds the two.
void Texture2D_Internal_Create(MonoObject* self, int32_t width, int32_t height, int32_t format, ScriptingBool mipmap)
{
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    if (texture == nullptr)
        return;
    texture->ResetToDefaults();
    if (!texture->InitTexture(width, height, format, mipmap != 0 ? kTextureInitMipMap : 0, 1)) {
        DeleteObjectInstance(texture);
        RaiseVeltoException("Failed to create texture because of invalid parameters.");
        return;
    }
    BindManagedTwin(self, texture);
    texture->ActivateAfterLoad(kActivateInstantiated);
}

void Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int32_t x, int32_t y, const ColorRGBAf& color)
{
    if (Texture2D* texture = ResolveReadableTexture(self))
        texture->SetPixel(0, x, y, color);
}

// A null array counts as an empty one; the image code reports a block larger
// than the array, outside the level or in a format it cannot write.
void Texture2D_SetPixels(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         MonoArray* colors, int32_t mipLevel)
{
    Texture2D* texture = ResolveReadableTexture(self);
    if (texture == nullptr || !CheckBlockSize("Texture2D.SetPixels", blockWidth, blockHeight))
        return;
    const int32_t count = GetManagedArrayLengthOrZero(colors);
    const auto* data =
        count > 0 ? static_cast<const ColorRGBAf*>(GetManagedArrayStart(colors, sizeof(ColorRGBAf))) : nullptr;
    texture->SetPixels(x, y, blockWidth, blockHeight, data, static_cast<size_t>(count), mipLevel, 0);
}

// A new colour array of the block; the image code's refusals (bad level,
// block outside the level) are logged and leave it black and transparent.
MonoArray* Texture2D_GetPixels(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                               int32_t mipLevel)
{
    Texture2D* texture = ResolveReadableTexture(self);
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsReadAllowed()) {
        RaiseSecurityException("No read access to the texture data: %s", texture->GetName());
        return nullptr;
    }
    if (!CheckBlockSize("Texture2D.GetPixels", blockWidth, blockHeight))
        return nullptr;
    const int64_t count = CountBlockColors(blockWidth, blockHeight);
    if (count < 0)
        return nullptr;
    std::vector<ColorRGBAf> colors(static_cast<size_t>(count), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    texture->GetPixels(x, y, blockWidth, blockHeight, mipLevel, colors.data(), 0);
    return CreateManagedArrayFromBuffer(colors.data(), static_cast<int32_t>(count), CommonClasses()->color);
}

// Uploads the image. A texture made unreadable drops its image after this
// upload. Compressed images cannot rebuild their mip levels.
void Texture2D_Apply(MonoObject* self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    Texture2D* texture = ResolveReadableTexture(self);
    if (texture == nullptr)
        return;
    if (makeNoLongerReadable != 0)
        texture->SetIsReadable(false);
    if (updateMipmaps != 0 && !IsCompressedTextureFormat(texture->GetTextureFormat()))
        texture->ApplyWithMipRebuild();
    else
        texture->ApplyWithoutMipRebuild();
}

// ---- RenderTexture ----

// Makes the engine render texture of a new managed RenderTexture; its
// constructor then sets size, depth and format.
void RenderTexture_Internal_CreateRenderTexture(MonoObject* self)
{
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    if (texture == nullptr)
        return;
    texture->SetCreatedFromScript(true);
    texture->ResetToDefaults();
    BindManagedTwin(self, texture);
    texture->ActivateAfterLoad(kActivateInstantiated);
}

MonoObject* RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format)
{
    if (!IsRenderBufferManagerCreated()) {
        VELTO_ERROR("RenderTexture.GetTemporary: there are no temporary render textures before graphics start");
        return nullptr;
    }
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(width, height, DepthBitsToFormat(depthBits), format, false, true);
    return GetManagedTwin(texture);
}

void RenderTexture_ReleaseTemporary(MonoObject* texture)
{
    ReleaseTempBufferIfManaged(ResolveManagedHandle<RenderTexture>(texture));
}

void RenderTexture_set_depth(MonoObject* self, int32_t depthBits)
{
    if (RenderTexture* texture = ResolveRequiredHandle<RenderTexture>(self))
        texture->SetDepthFormat(DepthBitsToFormat(depthBits));
}

// Null selects the screen.
void RenderTexture_set_active(MonoObject* texture)
{
    RenderTexture::SetActive(ResolveManagedHandle<RenderTexture>(texture), -1, 0);
}

} // namespace

void RegisterTextureBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Texture::Internal_GetWidth", &GetValue<Texture, &Texture::GetDataWidth>},
        {"VeltoEngine.Texture::Internal_GetHeight", &GetValue<Texture, &Texture::GetDataHeight>},
        {"VeltoEngine.Texture::set_filterMode", &SetValue<Texture, &Texture::SetFilterMode>},
        {"VeltoEngine.Texture::set_anisoLevel", &SetValue<Texture, &Texture::SetAnisoLevel>},
        {"VeltoEngine.Texture::set_wrapMode", &SetValue<Texture, &Texture::SetWrapMode>},
        {"VeltoEngine.Texture::Internal_GetTexelSize", &Texture_Internal_GetTexelSize},
        {"VeltoEngine.Texture2D::Internal_Create", &Texture2D_Internal_Create},
        {"VeltoEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2D_INTERNAL_CALL_SetPixel},
        {"VeltoEngine.Texture2D::SetPixels", &Texture2D_SetPixels},
        {"VeltoEngine.Texture2D::GetPixels", &Texture2D_GetPixels},
        {"VeltoEngine.Texture2D::Apply", &Texture2D_Apply},
        {"VeltoEngine.RenderTexture::Internal_CreateRenderTexture", &RenderTexture_Internal_CreateRenderTexture},
        {"VeltoEngine.RenderTexture::GetTemporary", &RenderTexture_GetTemporary},
        {"VeltoEngine.RenderTexture::ReleaseTemporary", &RenderTexture_ReleaseTemporary},
        {"VeltoEngine.RenderTexture::Internal_GetWidth", &GetValue<RenderTexture, &RenderTexture::GetWidth>},
        {"VeltoEngine.RenderTexture::Internal_SetWidth", &SetValue<RenderTexture, &RenderTexture::SetWidth>},
        {"VeltoEngine.RenderTexture::Internal_GetHeight", &GetValue<RenderTexture, &RenderTexture::GetHeight>},
        {"VeltoEngine.RenderTexture::Internal_SetHeight", &SetValue<RenderTexture, &RenderTexture::SetHeight>},
        {"VeltoEngine.RenderTexture::set_depth", &RenderTexture_set_depth},
        {"VeltoEngine.RenderTexture::set_format", &SetValue<RenderTexture, &RenderTexture::SetFormat>},
        {"VeltoEngine.RenderTexture::set_active", &RenderTexture_set_active},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
