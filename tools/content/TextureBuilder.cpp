// Textures from PNG images: the scene's texture lines and the default particle texture.
#include "BundleBuildParts.h"

#include "BuiltinShaderFolder.h"

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <set>

#include <png.h>

namespace Velto {
namespace BundleBuild {

namespace {

// The largest texture width and height every device the player targets
// takes (the earliest of them stop at 2048): a larger image would be left
// out of the upload there, after costing the tool minutes and gigabytes.
constexpr png_uint_32 kMaxDeviceTextureSize = 2048;

// The built-in images' sources, by file name: beside the shaders' folder.
std::string BuiltinImagePath(const std::string& name)
{
    // The ".." component makes the built-in image a sibling of the shader folder, not a file
    // inside it.
    return AppendPathComponent(AppendPathComponent(BuiltinShaderFolder(), ".."), name);
}

} // namespace

// Reads the whole PNG as RGBA32, with the image's bottom row first in memory. The size is checked
// from the header alone, before any pixel buffer is made. outImage is replaced only once that
// check passes.
bool ReadPNGBottomUp(const std::string& path, Image& outImage, std::string& outError)
{
    // A FIFO or a device would never end.
    if (const std::string problem = DescribeUnreadableFile(path); !problem.empty()) {
        outError = problem;
        return false;
    }
    // Zero-initialised, with the version set before the first call, as libpng's simplified API
    // requires.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        outError = png.message;
        return false;
    }
    // Set after the header is read, so finish_read converts whatever the file holds into 8-bit
    // RGBA.
    png.format = PNG_FORMAT_RGBA;
    // Zero sizes are refused as well, so the Image made below is never empty.
    if (png.width == 0 || png.height == 0 || png.width > kMaxDeviceTextureSize ||
        png.height > kMaxDeviceTextureSize) {
        outError = FormatString("the image is %u x %u pixels; a texture may measure at most %u x %u, the largest "
                                "the devices take",
                                static_cast<unsigned>(png.width), static_cast<unsigned>(png.height),
                                static_cast<unsigned>(kMaxDeviceTextureSize),
                                static_cast<unsigned>(kMaxDeviceTextureSize));
        png_image_free(&png);
        return false;
    }
    outImage = Image(static_cast<int>(png.width), static_cast<int>(png.height), kTexFormatRGBA32);
    // A negative row stride makes libpng write the top row last.
    const png_int_32 stride = -static_cast<png_int_32>(png.width * 4);
    if (!png_image_finish_read(&png, nullptr, outImage.GetImageData(), stride, nullptr)) {
        outError = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// Every texture line is tried. A failing line is reported with its scene location and skipped, and
// ok turns false, while the rest still go into outTextures. Nothing is added to a writer here.
bool MakeSceneTextures(const SceneSource& scene, BuiltObjects& built, std::vector<Texture2D*>& outTextures,
                       std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneTextureSource& source : scene.textures) {
        const std::string where = SceneLocation(scene, source.line) + ": ";
        Image pixels;
        std::string error;
        // The error below quotes this resolved path, not the name as written in the scene.
        const std::string path = ResolveSceneFile(scene, source.line, source.file);
        if (!ReadPNGBottomUp(path, pixels, error)) {
            outErrors.push_back(where + path + ": " + error);
            ok = false;
            continue;
        }
        auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
        // Mip maps are allocated only when the line asks for them.
        const int flags = source.mipMaps ? kTextureInitMipMap : 0;
        if (texture == nullptr ||
            !texture->InitTexture(pixels.GetWidth(), pixels.GetHeight(), source.format, flags, 1)) {
            outErrors.push_back(where + "texture " + QuotedWord(source.name) + " cannot be made");
            ok = false;
            continue;
        }
        texture->SetName(source.name.c_str());
        texture->GetSettings().m_WrapMode = source.wrapMode;
        // The level-0 view uses the line's format, so its row size is computed from that format
        // rather than from RGBA32.
        ImageReference level0(pixels.GetWidth(), pixels.GetHeight(),
                              GetRowBytes(pixels.GetWidth(), source.format), source.format, texture->GetImageData());
        level0.BlitImage(pixels);
        // Must follow the blit, because the lower levels are rebuilt from level 0's pixels.
        texture->RebuildMipMap();
        outTextures.push_back(texture);
    }
    return ok;
}

// Builds the particle texture from a file beside the shader folder, mipmapped and clamped, and
// writes it to the built-in resources file under a fixed local ID. If the image cannot be read or
// the texture made, it records an error and returns null.
Texture2D* AddDefaultParticleTexture(BuiltObjects& built, SerializedFileWriter& writer,
                                     std::set<InstanceID>& globalAssets, std::vector<std::string>& outErrors)
{
    static constexpr int32_t kLocalID = 10300;
    constexpr int32_t kFormat = 4;   // RGBA32
    constexpr int32_t kClamp = 1;
    const std::string path = BuiltinImagePath("Default-Particle.png");
    Image pixels;
    std::string error;
    if (!ReadPNGBottomUp(path, pixels, error)) {
        outErrors.push_back(path + ": " + error);
        return nullptr;
    }
    auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
    if (texture == nullptr ||
        !texture->InitTexture(pixels.GetWidth(), pixels.GetHeight(), kFormat, kTextureInitMipMap, 1)) {
        outErrors.push_back(path + ": the default particle texture cannot be made");
        return nullptr;
    }
    texture->SetName("Default-Particle");
    texture->SetHideFlags(13);
    texture->GetSettings().m_WrapMode = kClamp;
    ImageReference level0(pixels.GetWidth(), pixels.GetHeight(), GetRowBytes(pixels.GetWidth(), kFormat), kFormat,
                          texture->GetImageData());
    level0.BlitImage(pixels);
    texture->RebuildMipMap();
    // Written only after the pixels and mip levels are in place.
    writer.AddObject(kBuiltinResourcesFile, *texture, kLocalID);
    globalAssets.insert(texture->GetInstanceID());
    return texture;
}

} // namespace BundleBuild
} // namespace Velto
