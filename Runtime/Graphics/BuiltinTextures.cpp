/*
 * Creates, once per run, the small procedural textures the renderer relies on, keeps references or
 * IDs to them in g_Builtins, and assigns several to the device's built-in texture environments.
 * Each texture is reset, hidden and initialised, then every texel is written through a writer
 * callback by FillTexels and the result applied. Solid colours, a ramp, a circular alpha falloff,
 * a light-attenuation curve and neutral 2D, 3D and cube defaults are made. Later calls to
 * CreateBuiltinTextures only rebind the recorded environments, and the getters return what was
 * stored, 0 or null when it was never made.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Velto {

namespace {

// Hidden, not saved, not editable.
constexpr int kBuiltinHideFlags = 13;

// Texture IDs stay 0 for textures not made.
struct BuiltinSet {
    bool created = false;
    PPtr<Texture2D> white;
    PPtr<Texture2D> alpha64;
    PPtr<Texture2D> attenuation;
    int blackTextureID = 0;
    int neutral2DTextureID = 0;
    int neutral3DTextureID = 0;
    int neutralCubeTextureID = 0;
    // The device's built-in texture environments and their textures.
    std::vector<std::pair<int, PPtr<Texture>>> environments;
};

BuiltinSet g_Builtins;

// Writer signature is pixel, x, y, image, width, height; this one fills 4 bytes and ignores
// position.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A> void WriteSolid(uint8_t* pixel, int, int, int, int, int)
{
    pixel[0] = R;
    pixel[1] = G;
    pixel[2] = B;
    pixel[3] = A;
}

void WriteRamp(uint8_t* pixel, int x, int, int, int, int)
{
    // Every byte of the texel becomes x, so across a 256-wide row the values run 0 to 255.
    std::memset(pixel, x, 4);
}

void WriteCircularFalloff(uint8_t* pixel, int x, int y, int, int width, int height)
{
    // Example for 64 by 64: centre (32, 32) gives d = 0 and 255; (0, 32) gives d = 1 and 0; the
    // corners exceed 1 and stay 0. One byte per texel.
    const float dx = static_cast<float>(x - width / 2) / static_cast<float>(width / 2);
    const float dy = static_cast<float>(y - height / 2) / static_cast<float>(height / 2);
    const float d = dx * dx + dy * dy;
    pixel[0] = d > 1.0f ? 0 : static_cast<uint8_t>((1.0f - d) * 255.0f + 0.5f);
}

void WriteAttenuation8(uint8_t* pixel, int x, int, int, int width, int)
{
    // x / width runs from 0 to 1023/1024 for a 1024 texel row, never reaching t = 1.
    pixel[0] = static_cast<uint8_t>(LightAttenuationFalloff(static_cast<float>(x) / width) * 255.0f + 0.5f);
}

void WriteAttenuation16(uint8_t* pixel, int x, int, int, int width, int)
{
    const auto value = static_cast<uint16_t>(LightAttenuationFalloff(static_cast<float>(x) / width) * 65535.0f + 0.5f);
    // Low byte first; t = 0 gives 65535, stored as 255, 255.
    pixel[0] = static_cast<uint8_t>(value);
    pixel[1] = static_cast<uint8_t>(value >> 8);
}

void FillTexels(Texture2D& texture, BuiltinTexelWriter writer)
{
    const int bytes = GetBytesPerPixel(texture.GetTextureFormat());
    const int width = texture.GetGLWidth();
    const int height = texture.GetGLHeight();
    for (int image = 0; image < texture.GetImageCount(); ++image) {
        // Each image (six faces, or one per depth slice) starts a complete image size further on;
        // within it the texel for (x, y) is at (y * width + x) * bytes.
        uint8_t* data = texture.GetImageData() + static_cast<size_t>(image) * texture.GetCompleteImageSize();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                writer(data + (static_cast<size_t>(y) * width + x) * bytes, x, y, image, width, height);
    }
}

// A hidden, readable texture without anisotropy, filled and uploaded.
template <class T> T* NewBuiltin(T* texture)
{
    texture->ResetToDefaults();
    texture->ActivateAfterLoad(4);
    texture->SetHideFlags(kBuiltinHideFlags);
    return texture;
}

int CreateBuiltinCubemap(int size, int format, BuiltinTexelWriter writer)
{
    Cubemap* cubemap = NewBuiltin(CreateObjectOfClass<Cubemap>());
    // Returns ID 0 when the object or its storage cannot be made.
    if (cubemap == nullptr || !cubemap->InitTexture(size, size, format, 0, 6))
        return 0;
    cubemap->GetSettings().m_Aniso = 0;
    FillTexels(*cubemap, writer);
    cubemap->ApplyWithoutMipRebuild();
    cubemap->SetWrapMode(1);
    cubemap->ApplySettings();
    return cubemap->GetTextureID();
}

int CreateBuiltinTexture3D(int size, int format, BuiltinTexelWriter writer)
{
    Texture3D* texture = NewBuiltin(Texture3D::Create());
    if (texture == nullptr || !texture->InitTexture(size, size, format, 0, size))
        return 0;
    texture->GetSettings().m_Aniso = 0;
    FillTexels(*texture, writer);
    texture->ApplyWithoutMipRebuild();
    return texture->GetTextureID();
}

// Assigns the texture to the device's built-in environment of that index and
// writes its texel size into the built-in "<name>_TexelSize" vector.
void BindBuiltinTexEnv(int index, Texture* texture)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    float texelInfo[4];
    // The runtime fills texelInfo, which becomes the vector at the matching offset from
    // kShaderVecBuiltinTexelSize0.
    GetShaderRuntime().SetBuiltinTexture(index, texture, texelInfo);
    values.SetVectorParam(
        kShaderVecBuiltinTexelSize0 + index, Vector4f(texelInfo[0], texelInfo[1], texelInfo[2], texelInfo[3]));
}

} // namespace

Texture2D* CreateBuiltinTexture(int width, int height, int format, BuiltinTexelWriter writer, bool mipMap,
                                int wrapMode)
{
    Texture2D* texture = NewBuiltin(CreateObjectOfClass<Texture2D>());
    if (texture == nullptr || !texture->InitTexture(width, height, format, mipMap ? kTextureInitMipMap : 0, 1))
        return texture;
    texture->GetSettings().m_Aniso = 0;
    texture->GetSettings().m_WrapMode = wrapMode;
    FillTexels(*texture, writer);
    if (mipMap)
        texture->ApplyWithMipRebuild();
    else
        texture->ApplyWithoutMipRebuild();
    texture->ApplySettings();
    return texture;
}

float LightAttenuationFalloff(float t)
{
    // Example: t = 0 gives 1 and t = 0.5 gives 1/13.5, about 0.074. Between 0.64 and 1 a factor
    // falls linearly from 1 to 0, so t = 0.82 gives 1/21.5 times 0.5, about 0.023.
    const float a = 1.0f / (1.0f + 25.0f * t);
    if (t < 0.64000005f)
        return a;
    if (t > 1.0f)
        return 0.0f;
    return a * ((t - 0.64000005f) / -0.35999995f + 1.0f);
}

void CreateBuiltinTextures()
{
    if (g_Builtins.created) {
        // The shader system may have started again since (a new device in
        // the same run): its environments need the textures once more.
        for (const auto& [index, texture] : g_Builtins.environments)
            BindBuiltinTexEnv(index, texture);
        return;
    }
    // Set before any creation, so a run that fails partway is not retried.
    g_Builtins.created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    Texture2D* bump = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, &WriteSolid<127, 127, 255, 127>, false);
    Texture2D* white = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, &WriteSolid<255, 255, 255, 255>, false);
    g_Builtins.white = white;
    Texture2D* black = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, &WriteSolid<0, 0, 0, 0>, false);
    if (black != nullptr)
        g_Builtins.blackTextureID = black->GetTextureID();
    // The only built-in here made with mipmaps.
    Texture2D* red = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, &WriteSolid<255, 0, 0, 0>, true);
    Texture2D* grey = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, &WriteSolid<127, 127, 127, 127>, false);
    // 256 wide to match WriteRamp's 0 to 255 range.
    Texture2D* ramp = CreateBuiltinTexture(256, 2, kTexFormatRGBA32, &WriteRamp, false, 1);
    // The device's built-in texture environments. The lightmap ones start
    // black; the render loops bind a lightmapped renderer's lightmaps there.
    const std::pair<int, Texture*> environments[] = {{kShaderTexWhite, white}, {kShaderTexBlack, black},
        {kShaderTexRed, red}, {kShaderTexGray, grey}, {kShaderTexGrey, grey}, {kShaderTexGrayscaleRamp, ramp},
        {kShaderTexGreyscaleRamp, ramp}, {kShaderTexBump, bump}, {kShaderTexLightmap, black},
        {kShaderTexVeltoLightmap, black}, {kShaderTexVeltoLightmapInd, black}};
    // Every pair is recorded, even with a null texture, so the early branch above can rebind them
    // all later.
    for (const auto& [index, texture] : environments) {
        BindBuiltinTexEnv(index, texture);
        g_Builtins.environments.emplace_back(index, PPtr<Texture>(texture));
    }
    g_Builtins.alpha64 = CreateBuiltinTexture(64, 64, kTexFormatAlpha8, &WriteCircularFalloff, false, 1);
    // Both versions are 1024 texels wide; 16 bits are used only when the format is supported.
    g_Builtins.attenuation = caps.supportsTextureFormat[kTexFormatAlpha16]
                                 ? CreateBuiltinTexture(1024, 1, kTexFormatAlpha16, &WriteAttenuation16, false, 1)
                                 : CreateBuiltinTexture(1024, 1, kTexFormatAlpha8, &WriteAttenuation8, false, 1);
    if (Texture2D* neutral = CreateBuiltinTexture(16, 16, kTexFormatRGBA32, &WriteSolid<128, 128, 128, 128>, false))
        g_Builtins.neutral2DTextureID = neutral->GetTextureID();
    // When a capability is missing the ID stays 0, which GetDefaultTextureIDForDimension then
    // returns.
    if (caps.hasRenderTo3D)
        g_Builtins.neutral3DTextureID = CreateBuiltinTexture3D(1, kTexFormatRGBA32, &WriteSolid<128, 128, 128, 128>);
    if (caps.hasRenderToCubemap)
        g_Builtins.neutralCubeTextureID = CreateBuiltinCubemap(1, kTexFormatRGBA32, &WriteSolid<128, 128, 128, 128>);
}

Texture2D* GetBuiltinDefaultTexture()
{
    return g_Builtins.white;
}

Texture2D* GetBuiltinAlpha64Texture()
{
    return g_Builtins.alpha64;
}

Texture2D* GetBuiltinAttenuationTexture()
{
    return g_Builtins.attenuation;
}

int GetBuiltinBlackTextureID()
{
    return g_Builtins.blackTextureID;
}

int GetDefaultTextureIDForDimension(int dimension)
{
    // Any dimension uses the 2D neutral texture; unlisted dimensions give 0.
    switch (dimension) {
    case kTexDim2D:
    case kTexDimAny:
        return g_Builtins.neutral2DTextureID;
    case kTexDim3D:
        return g_Builtins.neutral3DTextureID;
    case kTexDimCUBE:
        return g_Builtins.neutralCubeTextureID;
    default:
        return 0;
    }
}

} // namespace Velto
