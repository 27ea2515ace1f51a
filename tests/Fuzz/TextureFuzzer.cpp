// libFuzzer target: treats arbitrary bytes as a texture's field stream (as the
// loader reads it) and uses whatever the reader accepts: uploads, with every
// level read as the OpenGL ES devices read it (sent as it is, or converted
// and decompressed in software first), stretched and padded copies, pixel
// reads and writes and mip rebuilds. The same bytes, after three bytes that
// choose a compressed format and a size, are also decoded by the software
// decoders of the compressed formats. Bad bytes must end in refusals, never in
// a crash or a read out of bounds.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GlesTextureFormats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "SerializedFileInspector.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Velto;

// Every byte a device would read goes in here, so that none of the reads can
// be left out.
uint8_t g_Sink = 0;

void ReadAll(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        g_Sink ^= data[i];
}

// Reads every level of an upload as the GL devices do: the level converted
// into what the device receives, then as many bytes as the GL call takes.
void ReadLevelsAsTheDeviceDoes(const uint8_t* data, int width, int height, int format, int mipCount)
{
    const TextureUploadFormat upload = ChooseUploadFormat(format);
    TextureLevelConverter converter(format, upload);
    const uint8_t* source = data;
    for (int level = 0; level < mipCount && source != nullptr; ++level) {
        const int levelWidth = std::max(width >> std::min(level, 31), 1);
        const int levelHeight = std::max(height >> std::min(level, 31), 1);
        const uint8_t* sent = converter.Convert(source, levelWidth, levelHeight);
        const int bytes = upload.compressed ? GetCompressedImageSizeGLES20(upload.format, levelWidth, levelHeight).size
                                            : converter.UploadLevelBytes(levelWidth, levelHeight);
        if (sent != nullptr)
            ReadAll(sent, static_cast<size_t>(std::max(bytes, 0)));
        source += CalculateImageSize(levelWidth, levelHeight, format);
    }
}

// A device that records its calls and reads every uploaded level.
class UploadReadingDevice final : public RecordingGfxDevice {
public:
    UploadReadingDevice() : RecordingGfxDevice(kGfxRendererOpenGLES20) {}

    void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, bool newTexture, int mipSkip, int lightmapFormat) override
    {
        RecordingGfxDevice::UploadTexture2D(textureID, dimension, data, width, height, format, mipCount, newTexture,
                                            mipSkip, lightmapFormat);
        ReadLevelsAsTheDeviceDoes(data, width, height, format, mipCount);
    }
};

UploadReadingDevice& GetDevice()
{
    static UploadReadingDevice* const device = [] {
        // Refusals and decompression warnings would drown the fuzzer's own output.
        SetConsoleStreamOverride(std::fopen("/dev/null", "w"));
        InitializeObjectModelForTools();
        auto owned = std::make_unique<UploadReadingDevice>();
        UploadReadingDevice* pointer = owned.get();
        SetGfxDevice(std::move(owned));
        GetGraphicsCaps().maxTextureSize = 4096;
        return pointer;
    }();
    return *device;
}

// Whether the device takes the compressed formats as they are (their GL
// reads) or has them decompressed in software first.
void SetCompressedFormatsNative(bool native)
{
    for (int format = kTexFormatDXT1; format < kTextureFormatSlotCount; ++format) {
        if (IsCompressedTextureFormat(format))
            GetGraphicsCaps().supportsTextureFormat[format] = native;
    }
}

// Everything a loaded texture offers must stay inside its image data.
void UseTexture(Texture2D& texture)
{
    texture.SetIsReadable(true);
    for (const bool native : {true, false}) {
        SetCompressedFormatsNative(native);
        texture.UploadToDevice(true);
    }
    Image stretched(8, 8, kTexFormatRGBA32);
    (void)texture.ExtractImage(&stretched, true, 0);
    Image padded(texture.GetGLWidth(), texture.GetGLHeight(), kTexFormatRGBA32);
    (void)texture.ExtractImage(&padded, false, texture.GetImageCount() - 1);
    for (int level = 0; level < texture.GetMipMapCount(); ++level) {
        const int width = std::max(texture.GetDataWidth() >> level, 1);
        const int height = std::max(texture.GetDataHeight() >> level, 1);
        std::vector<ColorRGBAf> colors(static_cast<size_t>(width) * height);
        (void)texture.GetPixels(0, 0, width, height, level, colors.data());
    }
    (void)texture.SetPixel(0, texture.GetDataWidth() - 1, texture.GetDataHeight() - 1, ColorRGBAf(1, 0, 0, 1));
    texture.RebuildMipMap();
}

// The formats the software decoders take, and the size rule they decode by.
constexpr int kDecodedFormats[] = {kTexFormatDXT1,      kTexFormatDXT3,       kTexFormatDXT5,
                                   kTexFormatPVRTCRGB2, kTexFormatPVRTCRGBA2, kTexFormatPVRTCRGB4,
                                   kTexFormatPVRTCRGBA4, kTexFormatETC1RGB,   kTexFormatATCRGB,
                                   kTexFormatATCRGBA};

// Decodes the bytes after the first three as a compressed image of the format
// and size they choose (PVRTC sizes are powers of two), when there are enough
// of them; the source is copied to a block of exactly its size.
void DecodeCompressed(const uint8_t* data, size_t size)
{
    if (size < 3)
        return;
    const int format = kDecodedFormats[data[0] % std::size(kDecodedFormats)];
    const bool pvrtc = format >= kTexFormatPVRTCRGB2 && format <= kTexFormatPVRTCRGBA4;
    const int width = pvrtc ? 1 << (data[1] % 9) : 1 + data[1] % 128;
    const int height = pvrtc ? 1 << (data[2] % 9) : 1 + data[2] % 128;
    const size_t needed = static_cast<size_t>(CalculateImageSize(width, height, format));
    if (size - 3 < needed)
        return;
    const std::vector<uint8_t> source(data + 3, data + 3 + needed);
    const bool blocks = IsBlockDecodedTextureFormat(format);
    const int decodedWidth = blocks ? (width + 3) / 4 * 4 : width;
    const int decodedHeight = blocks ? (height + 3) / 4 * 4 : height;
    std::vector<uint8_t> pixels(static_cast<size_t>(decodedWidth) * decodedHeight * 4);
    if (DecompressTextureFormat(format, width, height, source.data(), decodedWidth, decodedHeight, pixels.data()))
        ReadAll(pixels.data(), pixels.size());
    std::vector<ColorRGBAf> colors(static_cast<size_t>(width) * height);
    (void)GetImagePixelBlock(source.data(), width, height, format, 0, 0, width, height, colors.data());
    std::vector<uint8_t> paddedBlocks(static_cast<size_t>(CalculateImageSize(width * 2, height * 2, format)));
    PadCompressedImage(format, source.data(), width, height, paddedBlocks.data(), width * 2, height * 2, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UploadReadingDevice& device = GetDevice();
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    {
        MemoryReadSource source(data, size);
        StreamReadTransfer transfer(source, 0);
        texture->TransferRead(transfer);
    }
    if (texture->HasImageData())
        UseTexture(*texture);
    DeleteObjectInstance(texture);
    device.ClearCalls();
    DecodeCompressed(data, size);
    return 0;
}
