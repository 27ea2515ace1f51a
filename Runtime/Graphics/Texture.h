#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/TextureUserLink.h"

namespace Velto {

class ImageReference;

// Base of every image the renderer samples (2D textures, cubemaps, render
// textures): owns one device texture ID, given at construction and kept for
// life, and the sampling settings of that texture. The device objects behind
// the ID are made and deleted by the derived classes, which also write the
// settings as their field "m_TextureSettings". Main thread.
class Texture : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(Texture, NamedObject)
public:
    // Takes a new texture ID from the graphics device (0 while there is none).
    Texture(AllocatorLabel label, ObjectCreationMode mode);

    // TextureDimension: 2 2D, 3 3D, 4 cube.
    virtual int GetDimension() const = 0;
    virtual bool ExtractImage(ImageReference* destination, int imageIndex = 0) const = 0;
    virtual int GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    // Pushes the sampling settings to the device, then the mip bias to every
    // user. Derived classes add their other device textures.
    virtual void ApplySettings();
    // Makes the device textures again (after the device lost them).
    virtual void ReloadToGfxDevice() = 0;

    void ResetToDefaults() override;
    // Clamps the sampling settings.
    void CheckConsistency() override;
    // A texture references no other object.
    bool SkipsReferenceScan() const override { return true; }

    int GetTextureID() const { return m_TexID; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }

    // A value equal to the stored one does nothing; another is stored and
    // applied (ApplySettings).
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }

    // Handed to the device with every 2D upload.
    int GetLightmapFormat() const { return m_LightmapFormat; }
    void SetLightmapFormat(int format) { m_LightmapFormat = format; }

    // Part of the device texture's area that holds the image (render textures
    // change it).
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // The texture environments that sample this texture.
    void AddUser(TextureUserLink& link) { m_Users.Add(link); }
    // Copies the mip bias, resp. the UV scale, into every user.
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

protected:
    ~Texture() override;

    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
    }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    TextureSettings m_TextureSettings;

private:
    // Stores a changed setting and applies the settings; an equal one does nothing.
    void SetSettingAndApply(int32_t& setting, int value);

    int m_TexID;
    int m_LightmapFormat = 0;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    TextureUserList m_Users;
};

// ---- Global texture settings (the quality settings set them) ----

// 0: anisotropy off (limits 1, 1); 2: forced on (9, 16); any other: per
// texture (1, 16). A new mode applies the settings of every texture.
void SetGlobalAnisotropicMode(int mode);
int GetGlobalAnisotropicMode();
// Top mip levels that uploads of mipmapped textures leave out. A new value
// with reloadTextures re-creates every texture's device textures.
void SetGlobalMipLevelSkip(int levels, bool reloadTextures);
int GetGlobalMipLevelSkip();
// Re-creates the device textures of every texture, by ascending instance ID,
// loading textures that are not in memory.
void ReloadAllTextures();

// Registers the transform, texture and lightmap classes with the class
// registry.
void RegisterGraphicsClasses();

} // namespace Velto
