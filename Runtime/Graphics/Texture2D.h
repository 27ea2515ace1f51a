#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

struct ColorRGBAf;

// Flags of Texture2D::InitTexture.
enum TextureInitFlags {
    kTextureInitMipMap = 1 << 0,     // build a mip chain
    kTextureInitKeepData = 1 << 2,   // keep the current data and device textures
};

// A texture with a CPU-side image buffer: m_ImageCount images (1 for plain
// textures, 6 faces for cubemaps, the slices of 3D textures) of
// m_CompleteImageSize bytes each, every image with its optional mip chain,
// in one texture format. Keeps the device texture in step with the buffer
// and gives scripts pixel access. A texture that is not readable drops its
// buffer after the first upload. Main thread, except AfterDataRead (loading
// thread).
class Texture2D : public Texture {
    VELTO_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    VELTO_DECLARE_TRANSFER()
public:
    // Takes the texture ID and the unscaled texture ID from the device.
    Texture2D(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Texture ----
    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* destination, int imageIndex = 0) const override
    {
        return ExtractImage(destination, true, imageIndex);
    }
    int GetUnscaledTextureID() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    // Also applies the settings of the unscaled copy when it is uploaded.
    void ApplySettings() override;
    void ReloadToGfxDevice() override;
    void ResetToDefaults() override;
    // Uploads unless it has no data (mode 0 or 4) or the loading thread read
    // it and it was uploaded from the pending list.
    void ActivateAfterLoad(int loadMode) override;
    // Queues the texture for UploadPendingTextures (loading thread).
    void AfterDataRead() override;

    // ---- Data and upload ----
    // Makes an image buffer (contents undefined); false with a message for
    // sizes outside 0..10000 and invalid formats.
    virtual bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 1);
    // Sends the buffer to the device; reupload makes the device treat it as a
    // new texture.
    virtual void UploadToDevice(bool reupload);
    virtual void ApplyWithMipRebuild();
    virtual void ApplyWithoutMipRebuild();
    // Frees the buffer and deletes the device textures marked uploaded.
    void ReleaseTextureAndData();

    // ---- Pixel access ----
    // With scale the best mip level is stretched into the destination,
    // otherwise it is copied and its edges are repeated.
    bool ExtractImage(ImageReference* destination, bool scale, int imageIndex) const;
    // A view of one level of one image; false without data or for a
    // compressed format.
    bool GetImageReference(ImageReference* outReference, int imageIndex, int mipLevel);
    bool CheckReadable() const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* outColors,
                   int imageIndex = 0) const;
    bool SetPixels(int x, int y, int blockWidth, int blockHeight, const ColorRGBAf* colors, size_t colorCount,
                   int mipLevel, int imageIndex = 0);
    bool SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    // Makes every level after the first from the one before it.
    void RebuildMipMap();

    // ---- Queries ----
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    // Mip levels of the data size, resp. of the device size (1 without chain).
    int GetMipMapCount() const;
    int GetGLMipMapCount() const;
    bool HasImageData() const { return !m_ImageData.empty(); }
    uint8_t* GetImageData() { return m_ImageData.empty() ? nullptr : m_ImageData.data(); }
    const uint8_t* GetImageData() const { return m_ImageData.empty() ? nullptr : m_ImageData.data(); }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // Scripts may read the pixels ("m_ReadAllowed"); textures made at run time may.
    bool IsReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUploaded() const { return m_IsUploaded; }
    // A texture that reloads skip does not re-create its device textures.
    void SetSkipReload(bool skip) { m_SkipReload = skip; }

protected:
    ~Texture2D() override;

    // Marks the main device texture uploaded (cubemaps and 3D textures).
    void SetUploaded() { m_IsUploaded = true; }

private:
    struct UploadImage;
    void PrepareUploadImages(UploadImage& main, UploadImage& padded, std::vector<uint8_t>& scratch);
    void ExtractMipLevel(const UploadImage& image, int imageIndex, int level, bool pad) const;
    void ExtractCompressedImage(uint8_t* destination, int width, int height, int imageIndex) const;
    // Offset of a level of an image in the buffer.
    size_t LevelOffset(int imageIndex, int level) const;
    int GetBestMipLevel(int destinationWidth, int destinationHeight) const;
    // Readable, with the level and image in range (logged otherwise).
    bool CheckPixelLevel(int mipLevel, int imageIndex) const;
    // Why the fields just read and byteCount image bytes cannot be used;
    // empty when they can.
    std::string CheckStoredImage(size_t byteCount) const;
    void UpdateSizes();

    std::vector<uint8_t> m_ImageData;   // images, then one spare pixel (uncompressed formats)
    int32_t m_Width = 0;                // "m_Width", 0..10000
    int32_t m_Height = 0;               // "m_Height"
    int32_t m_CompleteImageSize = 0;    // "m_CompleteImageSize": one image with its mips
    int32_t m_TextureFormat = 5;        // "m_TextureFormat" (ARGB32)
    int32_t m_ImageCount = 1;           // "m_ImageCount"
    int32_t m_TextureDimension = 2;     // "m_TextureDimension"
    int m_UnscaledTexID = 0;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    bool m_MipMap = false;              // "m_MipMap"
    bool m_IsReadable = true;           // "m_IsReadable"
    bool m_ReadAllowed = true;          // "m_ReadAllowed"
    bool m_PowerOfTwo = true;
    bool m_IsUploaded = false;
    bool m_IsUnscaledUploaded = false;
    bool m_SkipReload = false;
};

// The largest width and height a texture read from a file may have: the
// device's maximum texture size, within the engine's 10000 (10000 when there
// is no device: tools). Any thread once the device exists.
int GetMaxLoadableTextureSize();

// Uploads the textures the loading thread queued (main thread): each preload
// step and each level integration. Keeps the queue's lock during the uploads
// when the batch holds more than 512 KB, which throttles the loading thread.
void UploadPendingTextures();

} // namespace Velto
