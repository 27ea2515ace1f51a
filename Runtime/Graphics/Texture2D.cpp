/*
 * Implements 2D textures that may hold several images, kept in one byte buffer. Each image holds
 * its full mip chain and starts m_CompleteImageSize bytes after the last, followed by one spare
 * pixel for uncompressed formats. Loading checks the stored bytes against size, format and image
 * count before keeping them, then queues the texture for UploadPendingTextures; scripts fill the
 * buffer through InitTexture and the pixel methods and push it with the Apply methods.
 * Power-of-two images upload as they are, while other sizes go up twice: stretched to the next
 * power of two under the main ID and padded under a second, unscaled ID. Non-readable textures
 * drop their bytes after upload and are re-read from file when the device needs them again.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <mutex>
#include <thread>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Texture2D, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Texture2D)

namespace {

// Width and height limit for InitTexture, and for loaded textures when no device exists; with a
// device, loading uses the device maximum clamped into 1..this value.
constexpr int kMaxTextureDimension = 10000;
// Batches above this many bytes keep the queue locked while they upload.
constexpr int64_t kUploadLockThreshold = 0x80000;

// Guards the pending-upload list, which AfterDataRead fills and which UploadPendingTextures and
// the destructor take from.
std::mutex g_UploadMutex;
std::vector<Texture2D*> g_PendingTextureUploads;

bool IsPowerOfTwo(int value)
{
    // Example: 64 & 63 is 0, so true; 96 & 95 is 64, so false; 0 and negative values are false.
    return value > 0 && (value & (value - 1)) == 0;
}

int NextPowerOfTwoSize(int value)
{
    // Example: 100 becomes 128 and 128 stays 128; 0, 1 and negative values give 1.
    return value <= 1 ? 1 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(value)));
}

int SparePixelBytes(int format)
{
    // Zero bytes added after the last image: one pixel's worth for uncompressed formats, none for
    // compressed ones.
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

} // namespace

int GetMaxLoadableTextureSize()
{
    if (!IsGfxDeviceCreated())
        return kMaxTextureDimension;
    // Example: a device maximum of 16384 gives 10000, and a reported 0 gives 1.
    return std::clamp(GetGraphicsCaps().maxTextureSize, 1, kMaxTextureDimension);
}

// An image handed to the device: data and size of image 0 (all images follow
// each other, imageSize bytes apart).
struct Texture2D::UploadImage {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int format = 0;
    // Bytes from one image's start to the next; ExtractMipLevel steps by it to reach imageIndex.
    int imageSize = 0;
};

// A second device ID holds the padded copy of non-power-of-two images; like the base ID it is 0
// when no device exists.
Texture2D::Texture2D(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_UnscaledTexID(IsGfxDeviceCreated() ? GetGfxDevice().CreateTextureID() : 0)
{
}

Texture2D::~Texture2D()
{
    {
        // Leaves the queue before the data goes, so a later UploadPendingTextures no longer finds
        // this texture; erase drops every entry of it.
        std::lock_guard<std::mutex> lock(g_UploadMutex);
        std::erase(g_PendingTextureUploads, this);
    }
    ReleaseTextureAndData();
}

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
    transfer.Transfer(m_TextureFormat, "m_TextureFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed");
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount");
    transfer.Transfer(m_TextureDimension, "m_TextureDimension");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    // The lightmap format is private to Texture, so it travels through a local copy: filled from
    // the getter, then stored back through the setter.
    int32_t lightmapFormat = GetLightmapFormat();
    transfer.Transfer(lightmapFormat, "m_LightmapFormat");
    SetLightmapFormat(lightmapFormat);

    if constexpr (TransferFunction::kIsReading) {
        // Device textures and the old buffer are freed before the new bytes are read, so a refused
        // texture ends up empty.
        ReleaseTextureAndData();
        std::vector<uint8_t> bytes;
        transfer.TransferTypeless(bytes, "image data");
        // A texture stored without an image (0 x 0, no bytes) has nothing to refuse.
        if (m_Width == 0 && m_Height == 0 && m_CompleteImageSize == 0 && bytes.empty())
            return;
        // A non-empty string names the first rule that the header fields and the byte count break.
        const std::string problem = CheckStoredImage(bytes.size());
        if (!problem.empty()) {
            VELTO_ERROR_OBJECT(GetInstanceID(), "Texture '%s' is refused: %s; it is left without data", GetName(),
                               problem.c_str());
            // Zeroing the size makes a later write store no image bytes, since the written count
            // is m_CompleteImageSize * m_ImageCount.
            m_CompleteImageSize = 0;
            return;
        }
        // Example: 2 images of 1024 bytes in a 4-byte pixel format make a buffer of 2052 bytes;
        // writing later stores only the first 2048.
        bytes.resize(bytes.size() + SparePixelBytes(m_TextureFormat), 0);
        m_ImageData = std::move(bytes);
        // Recomputes the power-of-two flag, the device sizes and the texel size from the new width
        // and height.
        UpdateSizes();
    } else if constexpr (TransferFunction::kIsWriting || TransferFunction::kIsBuildingTypeTree) {
        // Only whole images are written, never the spare bytes; a negative product writes nothing,
        // and a shorter buffer writes only what it holds.
        const int64_t dataSize = static_cast<int64_t>(m_CompleteImageSize) * m_ImageCount;
        const size_t written = std::min(static_cast<size_t>(std::max<int64_t>(dataSize, 0)), m_ImageData.size());
        std::vector<uint8_t> bytes(m_ImageData.begin(), m_ImageData.begin() + static_cast<ptrdiff_t>(written));
        transfer.TransferTypeless(bytes, "image data");
    }
}

// Everything that reads the buffer (uploads, ExtractImage, pixel access)
// walks it by width, height, format and mip chain: the bytes must be exactly
// what those need.
std::string Texture2D::CheckStoredImage(size_t byteCount) const
{
    // Example: with a device limit of 2048, a 4096 x 16 texture is refused, and so is a 0 x 16
    // one.
    const int maxSize = GetMaxLoadableTextureSize();
    if (m_Width < 1 || m_Height < 1 || m_Width > maxSize || m_Height > maxSize)
        return FormatString("its size %d x %d is outside 1..%d", m_Width, m_Height, maxSize);
    if (!IsValidTextureFormat(m_TextureFormat))
        return FormatString("its format %d is not a texture format", m_TextureFormat);
    if (m_ImageCount < 1)
        return FormatString("its image count %d is below 1", m_ImageCount);
    // Sizes within 10000 keep every format's image with its mip chain below 2^31 bytes.
    const int needed = m_MipMap ? CalculateImageSizeWithMipMaps(m_Width, m_Height, m_TextureFormat)
                                : CalculateImageSize(m_Width, m_Height, m_TextureFormat);
    // The stored image size must equal the computed one exactly, with the whole mip chain counted
    // when m_MipMap is set.
    if (m_CompleteImageSize != needed)
        return FormatString("its image size %d is not the %d bytes of %d x %d in format %d%s", m_CompleteImageSize,
                            needed, m_Width, m_Height, m_TextureFormat, m_MipMap ? " with mipmaps" : "");
    // Computed in 64 bits so a large image count cannot wrap; example: 3 images of 4096 bytes need
    // exactly 12288 bytes, and 12289 is refused.
    const int64_t total = static_cast<int64_t>(needed) * m_ImageCount;
    if (static_cast<int64_t>(byteCount) != total)
        return FormatString("its image data holds %zu bytes, not the %lld of %d images of %d bytes", byteCount,
                            static_cast<long long>(total), m_ImageCount, needed);
    return std::string();
}

void Texture2D::UpdateSizes()
{
    // Example: 100 x 64 is not power of two; the device size becomes 128 x 64 and the texel size
    // 1/128 by 1/64.
    m_PowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    m_GLWidth = NextPowerOfTwoSize(m_Width);
    m_GLHeight = NextPowerOfTwoSize(m_Height);
    SetTexelSize(1.0f / m_GLWidth, 1.0f / m_GLHeight);
}

void Texture2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings.Reset();
}

int Texture2D::GetUnscaledTextureID() const
{
    // Until the padded copy has been uploaded, callers get the main ID instead.
    return m_IsUnscaledUploaded ? m_UnscaledTexID : GetTextureID();
}

int Texture2D::GetMipMapCount() const
{
    return m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

int Texture2D::GetGLMipMapCount() const
{
    // Counts the levels of the power-of-two device size, the chain that uploads and
    // PrepareUploadImages walk.
    return m_MipMap ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
}

// ---- Data ----

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount)
{
    // The unsigned cast turns a negative width into a huge value, so one comparison rejects both
    // below 0 and above 10000; zero width or height passes.
    if (static_cast<unsigned>(width) > kMaxTextureDimension || height < 0 || height > kMaxTextureDimension) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Texture has out of range widht / height");
        return false;
    }
    if (!IsValidTextureFormat(format)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "TextureFormat is invalid!");
        return false;
    }
    // Without kTextureInitKeepData the device textures are deleted too; in either case the buffer
    // is refilled with zeros below.
    if ((flags & kTextureInitKeepData) == 0)
        ReleaseTextureAndData();
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = (flags & kTextureInitMipMap) != 0;
    // A negative count becomes 0, which leaves a buffer of only the spare bytes.
    m_ImageCount = std::max(imageCount, 0);
    m_TextureDimension = kTexDim2D;
    m_CompleteImageSize = m_MipMap ? CalculateImageSizeWithMipMaps(width, height, format)
                                   : CalculateImageSize(width, height, format);
    // Computed in 64 bits; totals above INT32_MAX return false before the buffer is reallocated.
    const int64_t total = static_cast<int64_t>(m_CompleteImageSize) * m_ImageCount + SparePixelBytes(format);
    if (total > INT32_MAX)
        return false;
    m_ImageData.assign(static_cast<size_t>(total), 0);
    UpdateSizes();
    return true;
}

void Texture2D::ReleaseTextureAndData()
{
    // shrink_to_fit hands the memory back instead of only emptying the vector.
    m_ImageData.clear();
    m_ImageData.shrink_to_fit();
    // Without a device there is nothing to delete, so only the upload flags are cleared.
    if (!IsGfxDeviceCreated()) {
        m_IsUploaded = m_IsUnscaledUploaded = false;
        return;
    }
    // Each ID is deleted only if an image was uploaded under it.
    if (m_IsUploaded)
        GetGfxDevice().DeleteTexture(GetTextureID());
    if (m_IsUnscaledUploaded)
        GetGfxDevice().DeleteTexture(m_UnscaledTexID);
    m_IsUploaded = m_IsUnscaledUploaded = false;
}

// Example: with 4096-byte images, image 2 starts at 8192, plus the offset of the level inside that
// image's chain.
size_t Texture2D::LevelOffset(int imageIndex, int level) const
{
    return static_cast<size_t>(imageIndex) * m_CompleteImageSize +
           CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
}

// ---- Upload ----

void Texture2D::UploadToDevice(bool reupload)
{
    // Non-readable textures empty their buffer after every upload, so a second upload without a
    // re-read ends here.
    if (m_ImageData.empty()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "No Texture memory available to upload");
        return;
    }
    // Tools and tests load textures without a device: nothing to upload to.
    if (!IsGfxDeviceCreated())
        return;
    UploadImage main;
    UploadImage padded;
    std::vector<uint8_t> scratch;
    // main and padded may point into scratch, which stays alive until both uploads below return.
    PrepareUploadImages(main, padded, scratch);
    GfxDevice& device = GetGfxDevice();
    // The flag after the mip count asks the device for a new texture on a reupload or before the
    // first upload.
    device.UploadTexture2D(GetTextureID(), GetDimension(), main.data, main.width, main.height, main.format,
                           GetGLMipMapCount(), reupload || !m_IsUploaded, GetGlobalMipLevelSkip(), GetLightmapFormat());
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    m_IsUploaded = true;
    // Only non-power-of-two textures need the padded copy under the unscaled ID.
    if (!m_PowerOfTwo) {
        // newTexture is read before the flag is set. The flag must then be true for
        // GetUnscaledTextureID below, which otherwise returns the main ID.
        const bool newTexture = reupload || !m_IsUnscaledUploaded;
        m_IsUnscaledUploaded = true;
        device.UploadTexture2D(GetUnscaledTextureID(), GetDimension(), padded.data, padded.width, padded.height,
                               padded.format, GetGLMipMapCount(), newTexture, GetGlobalMipLevelSkip(),
                               GetLightmapFormat());
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), HasMipMap());
    }
    // Non-readable textures keep no CPU copy: the buffer empties and the image size drops to 0,
    // and ReloadToGfxDevice then re-reads the file.
    if (!m_IsReadable) {
        m_ImageData.clear();
        m_ImageData.shrink_to_fit();
        m_CompleteImageSize = 0;
    }
}

// Power-of-two textures go as they are. Others get a stretched copy (RGBA32
// for compressed formats) and a padded copy of the device size.
void Texture2D::PrepareUploadImages(UploadImage& main, UploadImage& padded, std::vector<uint8_t>& scratch)
{
    // A stored dimension of 1 is replaced by kTexDim2D before uploading.
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    // Power-of-two textures upload the buffer itself; padded only mirrors main, since
    // UploadToDevice skips the padded upload for them.
    if (m_PowerOfTwo) {
        main = {m_ImageData.data(), m_Width, m_Height, m_TextureFormat, m_CompleteImageSize};
        padded = main;
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
        return;
    }
    // A compressed format is stretched into RGBA32, while the padded copy keeps the source format.
    const int mainFormat = IsCompressedTextureFormat(m_TextureFormat) ? kTexFormatRGBA32 : m_TextureFormat;
    auto imageSize = [this](int format) {
        return m_MipMap ? CalculateImageSizeWithMipMaps(m_GLWidth, m_GLHeight, format)
                        : CalculateImageSize(m_GLWidth, m_GLHeight, format);
    };
    // Both copies share one scratch buffer, with main's images first and padded's right after;
    // example: 100 x 60 RGBA32 without mipmaps gives two 128 x 64 images.
    const size_t mainBytes = static_cast<size_t>(imageSize(mainFormat)) * m_ImageCount;
    const size_t paddedBytes = static_cast<size_t>(imageSize(m_TextureFormat)) * m_ImageCount;
    scratch.assign(mainBytes + paddedBytes, 0);
    main = {scratch.data(), m_GLWidth, m_GLHeight, mainFormat, imageSize(mainFormat)};
    padded = {scratch.data() + mainBytes, m_GLWidth, m_GLHeight, m_TextureFormat, imageSize(m_TextureFormat)};
    // Each image and each device mip level is filled twice: stretched (pad false) and padded (pad
    // true).
    for (int image = 0; image < m_ImageCount; ++image) {
        for (int level = 0; level < GetGLMipMapCount(); ++level) {
            ExtractMipLevel(main, image, level, false);
            ExtractMipLevel(padded, image, level, true);
        }
    }
}

void Texture2D::ExtractMipLevel(const UploadImage& image, int imageIndex, int level, bool pad) const
{
    if (image.width == 0 || image.height == 0)
        return;
    // Example: a 128 x 64 target at level 3 is 16 x 8; once a side runs out, it stays at 1.
    const int width = std::max(image.width >> level, 1);
    const int height = std::max(image.height >> level, 1);
    uint8_t* data = image.data + static_cast<size_t>(imageIndex) * image.imageSize +
                    CalculateMipMapOffset(image.width, image.height, image.format, level);
    // Compressed padded levels are padded block-wise in their own format; every other case decodes
    // and blits through ExtractImage.
    if (pad && IsCompressedTextureFormat(image.format)) {
        ExtractCompressedImage(data, width, height, imageIndex);
        return;
    }
    ImageReference destination(width, height, GetRowBytes(width, image.format), image.format, data);
    // scale is !pad, so the stretched copy is scaled bilinearly and the padded copy is copied at
    // the level's size.
    ExtractImage(&destination, !pad, imageIndex);
}

// Takes the larger of the two log2 ratios of the power-of-two-rounded sizes, clamped to the stored
// chain; example: 100 x 100 into 16 x 16 is 128 against 16, which gives level 3 (12 x 12); without
// mipmaps the result is always 0.
int Texture2D::GetBestMipLevel(int destinationWidth, int destinationHeight) const
{
    auto log2Ratio = [](int source, int destination) {
        return std::bit_width(static_cast<unsigned>(NextPowerOfTwoSize(source))) -
               std::bit_width(static_cast<unsigned>(NextPowerOfTwoSize(std::max(destination, 1))));
    };
    const int level = std::max({0, static_cast<int>(log2Ratio(m_Width, destinationWidth)),
                                static_cast<int>(log2Ratio(m_Height, destinationHeight))});
    return std::min(level, GetMipMapCount() - 1);
}

bool Texture2D::ExtractImage(ImageReference* destination, bool scale, int imageIndex) const
{
    if (m_ImageData.empty() || destination == nullptr) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Texture is not accessible.");
        return false;
    }
    const int level = GetBestMipLevel(destination->GetWidth(), destination->GetHeight());
    const int width = std::max(m_Width >> level, 1);
    const int height = std::max(m_Height >> level, 1);
    const uint8_t* source = m_ImageData.data() + LevelOffset(imageIndex, level);
    ImageReference sourceImage(width, height, GetRowBytes(width, m_TextureFormat), m_TextureFormat,
                               const_cast<uint8_t*>(source));
    Image decoded;
    if (IsCompressedTextureFormat(m_TextureFormat)) {
        const bool blocks = IsBlockDecodedTextureFormat(m_TextureFormat);
        // Block formats decode whole 4 x 4 blocks, so the decode target rounds up; example: 10 x 6
        // decodes into 12 x 8 and is clipped back to 10 x 6.
        const int decodedWidth = blocks ? (width + 3) / 4 * 4 : width;
        const int decodedHeight = blocks ? (height + 3) / 4 * 4 : height;
        decoded = Image(decodedWidth, decodedHeight, kTexFormatRGBA32);
        if (!DecompressTextureFormat(m_TextureFormat, width, height, source, decodedWidth, decodedHeight,
                                     decoded.GetImageData()))
            VELTO_ERROR_OBJECT(GetInstanceID(), "Texture '%s' of format %d could not be decompressed", GetName(),
                               m_TextureFormat);
        sourceImage = decoded.Clip(0, 0, width, height);
    }
    // Scaled requests stretch the chosen level bilinearly; unscaled ones copy it and hand its
    // width and height to PadImageEdges.
    if (scale) {
        destination->BlitImage(sourceImage, kImageBlitBilinearScale);
    } else {
        destination->BlitImage(sourceImage, kImageBlitCopy);
        PadImageEdges(*destination, width, height);
    }
    return true;
}

void Texture2D::ExtractCompressedImage(uint8_t* destination, int width, int height, int imageIndex) const
{
    if (m_ImageData.empty()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Texture data can not be accessed");
        return;
    }
    // The level is chosen by the same size ratio as ExtractImage; PadCompressedImage gets that
    // level's own size and the target size.
    const int level = GetBestMipLevel(width, height);
    PadCompressedImage(m_TextureFormat, m_ImageData.data() + LevelOffset(imageIndex, level),
                       std::max(m_Width >> level, 1), std::max(m_Height >> level, 1), destination, width, height, true);
}

void Texture2D::ApplyWithMipRebuild()
{
    // The mip levels are regenerated from level 0 before the upload; ApplyWithoutMipRebuild
    // uploads the buffer as it stands.
    RebuildMipMap();
    UploadToDevice(false);
}

void Texture2D::ApplyWithoutMipRebuild()
{
    UploadToDevice(false);
}

void Texture2D::ApplySettings()
{
    // The unscaled ID gets the same settings once its padded copy has been uploaded.
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    if (m_IsUnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

void Texture2D::ReloadToGfxDevice()
{
    if (m_SkipReload)
        return;
    // A non-readable texture has no buffer after upload, so the object is re-read from its file.
    // The sampling settings are saved around the re-read so that changes made since loading
    // survive, then applied again.
    if (m_ImageData.empty() && !m_IsReadable) {
        const TextureSettings saved = m_TextureSettings;
        if (PersistentManager* manager = GetPersistentManager())
            manager->RereadObjectFromFile(*this);
        m_TextureSettings = saved;
        ApplySettings();
        return;
    }
    // A readable texture without data has nothing to upload.
    if (m_ImageData.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    // The old device textures go first, so UploadToDevice(true) makes new ones under the same IDs.
    if (m_IsUploaded)
        device.DeleteTexture(GetTextureID());
    if (m_IsUnscaledUploaded)
        device.DeleteTexture(m_UnscaledTexID);
    m_IsUploaded = m_IsUnscaledUploaded = false;
    UploadToDevice(true);
}

// ---- Loading ----

void Texture2D::AfterDataRead()
{
    {
        std::lock_guard<std::mutex> lock(g_UploadMutex);
        // Only queued here; UploadPendingTextures does the upload.
        g_PendingTextureUploads.push_back(this);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Texture2D::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The net effect is that the texture uploads only when the buffer has data and, with mode bit
    // 1 set, only if nothing was uploaded yet.
    if ((loadMode == 0 || loadMode == 4) && m_ImageData.empty())
        return;
    if ((loadMode & 2) != 0 && m_IsUploaded)
        return;
    if (m_ImageData.empty())
        return;
    UploadToDevice(false);
}

void UploadPendingTextures()
{
    std::unique_lock<std::mutex> lock(g_UploadMutex);
    std::vector<Texture2D*> taken;
    // Swapping takes the whole queue at once, so textures queued afterwards wait for the next
    // call.
    taken.swap(g_PendingTextureUploads);
    int64_t bytes = 0;
    for (Texture2D* texture : taken)
        bytes += texture->GetCompleteImageSize();
    // Example: batches of up to 524288 bytes release the lock before uploading; larger ones keep
    // it through every upload, which holds back AfterDataRead and texture destructors meanwhile.
    if (bytes <= kUploadLockThreshold)
        lock.unlock();
    for (Texture2D* texture : taken) {
        // Textures whose data was dropped after queueing are skipped.
        if (texture->HasImageData())
            texture->UploadToDevice(false);
    }
}

// ---- Pixel access ----

bool Texture2D::CheckReadable() const
{
    // A texture with data passes; otherwise the message tells an empty readable texture from a
    // non-readable one.
    if (!m_ImageData.empty())
        return true;
    if (m_IsReadable)
        VELTO_ERROR_OBJECT(GetInstanceID(), "Texture '%s' has no data", GetName());
    else
        VELTO_ERROR_OBJECT(GetInstanceID(),
                           "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                           "make the texture readable in the Texture Import Settings.",
                           GetName());
    return false;
}

bool Texture2D::GetImageReference(ImageReference* outReference, int imageIndex, int mipLevel)
{
    // mipLevel is taken as given, so callers must pass a level within the chain (SetPixel passes
    // 0).
    if (m_ImageData.empty() || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 ||
        imageIndex >= m_ImageCount)
        return false;
    const int width = std::max(m_Width >> mipLevel, 1);
    const int height = std::max(m_Height >> mipLevel, 1);
    *outReference = ImageReference(width, height, GetRowBytes(width, m_TextureFormat), m_TextureFormat,
                                   m_ImageData.data() + LevelOffset(imageIndex, mipLevel));
    return outReference->GetImageData() != nullptr;
}

bool Texture2D::CheckPixelLevel(int mipLevel, int imageIndex) const
{
    if (!CheckReadable())
        return false;
    // The level is checked against the stored chain (GetMipMapCount), not the device chain.
    if (mipLevel < 0 || mipLevel >= GetMipMapCount() || imageIndex < 0 || imageIndex >= m_ImageCount) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Invalid mip level");
        return false;
    }
    return true;
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* outColors,
                          int imageIndex) const
{
    // An empty block succeeds before any check, even on an unreadable texture.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckPixelLevel(mipLevel, imageIndex))
        return false;
    // Coordinates are in the level's own size; example: level 2 of 100 x 60 is 25 x 15.
    return GetImagePixelBlock(m_ImageData.data() + LevelOffset(imageIndex, mipLevel), std::max(m_Width >> mipLevel, 1),
                              std::max(m_Height >> mipLevel, 1), m_TextureFormat, x, y, blockWidth, blockHeight,
                              outColors);
}

bool Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, const ColorRGBAf* colors, size_t colorCount,
                          int mipLevel, int imageIndex)
{
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckPixelLevel(mipLevel, imageIndex))
        return false;
    return SetImagePixelBlock(m_ImageData.data() + LevelOffset(imageIndex, mipLevel), std::max(m_Width >> mipLevel, 1),
                              std::max(m_Height >> mipLevel, 1), m_TextureFormat, x, y, blockWidth, blockHeight, colors,
                              colorCount);
}

bool Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return false;
    if (imageIndex < 0 || imageIndex >= m_ImageCount) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "SetPixel called on an undefined image (valid values are 0 - %d",
                           m_ImageCount - 1);
        return false;
    }
    ImageReference image;
    // Fails for compressed formats as well, which get their own message below.
    if (!GetImageReference(&image, imageIndex, 0)) {
        if (IsCompressedTextureFormat(m_TextureFormat))
            VELTO_ERROR_OBJECT(GetInstanceID(),
                               "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8");
        else
            VELTO_ERROR_OBJECT(GetInstanceID(), "Unable to retrieve image reference");
        return false;
    }
    // The texture's wrap mode is passed along with the coordinates.
    SetImagePixel(image, x, y, m_TextureSettings.m_WrapMode, color);
    return true;
}

void Texture2D::RebuildMipMap()
{
    if (m_ImageData.empty() || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // Each image's chain is rebuilt in place from its level 0, with images m_CompleteImageSize
    // bytes apart.
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMaps(m_ImageData.data() + static_cast<size_t>(image) * m_CompleteImageSize, m_Width, m_Height, 1,
                      m_TextureFormat);
}

} // namespace Velto
