/*
 * Implements the shared texture base. Construction takes a device texture ID. The filter,
 * anisotropy and wrap setters store a changed value and push all sampling settings to the device.
 * Changes of mip bias or UV scale are copied into every registered texture user. Also holds the
 * quality-settings globals (anisotropic mode, mip level skip), the passes over all registered
 * textures that re-apply settings or reload device textures, and the registration of the graphics
 * classes.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"

#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Texture, ClassKind::Abstract)

namespace {

// Anisotropy mode of the quality settings: 0 off, 1 per texture, 2 forced on.
int g_AnisotropicMode = 1;
int g_MipLevelSkip = 0;

// Every texture object in the registry, in registry order.
std::vector<Texture*> AllTextures()
{
    std::vector<Object*> objects;
    // The static_cast below relies on this class filter returning only objects of the texture
    // class and its derived classes.
    FindObjectsOfClass(ClassIDs::Texture, &objects, false);
    std::vector<Texture*> textures;
    textures.reserve(objects.size());
    for (Object* object : objects)
        textures.push_back(static_cast<Texture*>(object));
    return textures;
}

// Every texture re-creates its device textures, in registry order or by
// ascending instance ID; a texture not in memory is loaded first.
void ReloadTextures(bool sortByInstanceID)
{
    std::vector<InstanceID> instanceIDs;
    FindInstanceIDsOfClass(ClassIDs::Texture, &instanceIDs, sortByInstanceID);
    for (InstanceID instanceID : instanceIDs) {
        // Resolving by ID brings in a texture that is not in memory; the dynamic cast skips any ID
        // that resolves to null or to a non-texture.
        if (Texture* texture = DynamicObjectCast<Texture>(ResolveInstanceIDThreadSafe(instanceID)))
            texture->ReloadToGfxDevice();
    }
}

} // namespace

Texture::Texture(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    // Objects made before the device exists (tools, tests) get no device texture.
    , m_TexID(IsGfxDeviceCreated() ? GetGfxDevice().CreateTextureID() : 0)
{
}

Texture::~Texture() = default;

void Texture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LightmapFormat = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ApplySettings()
{
    // GetDimension and HasMipMap are the derived class's answers, so the device gets settings for
    // the right texture kind; users then receive the mip bias even when it did not change.
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

void Texture::SetSettingAndApply(int32_t& setting, int value)
{
    // Returning early on an equal value means repeated setting of the same value makes no device
    // call and notifies no user.
    if (setting == value)
        return;
    setting = value;
    ApplySettings();
}

void Texture::SetFilterMode(int mode)
{
    SetSettingAndApply(m_TextureSettings.m_FilterMode, mode);
}

void Texture::SetAnisoLevel(int level)
{
    SetSettingAndApply(m_TextureSettings.m_Aniso, level);
}

void Texture::SetWrapMode(int mode)
{
    SetSettingAndApply(m_TextureSettings.m_WrapMode, mode);
}

void Texture::NotifyMipBiasChanged()
{
    const float mipBias = m_TextureSettings.m_MipBias;
    m_Users.ForEachUser([mipBias](TextureUser& user) { user.SetTextureMipBias(mipBias); });
}

void Texture::NotifyUVScaleChanged()
{
    const float x = m_UVScaleX;
    const float y = m_UVScaleY;
    m_Users.ForEachUser([x, y](TextureUser& user) { user.SetTextureUVScale(x, y); });
}

// ---- Global texture settings ----

void SetGlobalAnisotropicMode(int mode)
{
    if (mode == g_AnisotropicMode)
        return;
    g_AnisotropicMode = mode;
    // Example: mode 2 sets limits 9 and 16, while mode 5, like mode 1, sets 1 and 16. The limits
    // are set before the loop below re-applies every texture's settings.
    if (mode == 0)
        SetGlobalAnisotropyLimits(1, 1);
    else if (mode == 2)
        SetGlobalAnisotropyLimits(9, 16);
    else
        SetGlobalAnisotropyLimits(1, 16);
    for (Texture* texture : AllTextures())
        texture->ApplySettings();
}

int GetGlobalAnisotropicMode()
{
    return g_AnisotropicMode;
}

void SetGlobalMipLevelSkip(int levels, bool reloadTextures)
{
    if (levels == g_MipLevelSkip)
        return;
    g_MipLevelSkip = levels;
    // Without reloadTextures only the stored value changes; UploadToDevice reads it through
    // GetGlobalMipLevelSkip at the next upload.
    if (reloadTextures)
        ReloadTextures(false);
}

int GetGlobalMipLevelSkip()
{
    return g_MipLevelSkip;
}

void ReloadAllTextures()
{
    // Sorted by instance ID, unlike the mip-skip reload, which keeps registry order.
    ReloadTextures(true);
}


void RegisterGraphicsClasses()
{
    Transform::DeclareClass();
    Texture::DeclareClass();
    Texture2D::DeclareClass();
    RenderTexture::DeclareClass();
    Cubemap::DeclareClass();
    LightmapSettings::DeclareClass();
}

} // namespace Velto
