#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

struct ColorRGBAf;

// Blit modes: 0 copies the overlapping area (converting the format), 1
// stretches with nearest sampling, 2 stretches bilinearly (nearest when it
// also converts).
enum ImageBlitMode { kImageBlitCopy = 0, kImageBlitStretch = 1, kImageBlitBilinearScale = 2 };

// A view onto pixel memory it does not own, in one of the uncompressed
// texture formats 1-8. Rows go in order of increasing y: row 0 is the bottom
// row of the picture as the devices draw it. A view of an invalid size or
// format keeps no pixels (it is empty).
class ImageReference {
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, int format, void* pixels);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    int GetFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Pixels; }
    uint8_t* GetRowPtr(int y) const { return m_Pixels + static_cast<ptrdiff_t>(y) * m_RowBytes; }

    // Converts (and, by the mode, stretches) source into this image; nothing
    // when either side has no pixels.
    void BlitImage(const ImageReference& source, int mode = kImageBlitCopy);
    // The part of this image inside the rectangle (clamped to the image),
    // sharing its pixels.
    ImageReference Clip(int x, int y, int width, int height) const;

protected:
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    int m_Format = 0;
    uint8_t* m_Pixels = nullptr;
};

// An image that owns its pixels: rows width x bytes per pixel apart, plus one
// spare pixel after the last row; zero-filled. No allocation for an invalid
// size or format.
class Image : public ImageReference {
public:
    Image() = default;
    Image(int width, int height, int format);
    Image(const Image& other);
    Image& operator=(const Image& other);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // When the size or format differs, replaces the pixels by a new buffer
    // the old ones are blitted into with the mode.
    void Reformat(int width, int height, int format, int mode = kImageBlitCopy);

private:
    void Allocate(int width, int height, int format);

    std::vector<uint8_t> m_Storage;
};

// width > 0, height > 0 and a format the blitter knows (1..8).
bool IsValidImageSize(int width, int height, int format);

// Converts, and by the mode stretches, the source into the destination (the
// blit of ImageReference::BlitImage without its pixel checks).
void BlitSurface(const ImageReference& destination, const ImageReference& source, int mode);

// ---- Pixel access for scripts ----

// Reads a block of colours row by row from (x, y). ARGB32, RGBA32, RGB24,
// Alpha8 and the DXT formats; false with a logged reason otherwise or when
// the block leaves the image.
bool GetImagePixelBlock(const uint8_t* pixels, int imageWidth, int imageHeight, int format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* outColors);
// Writes a block of colours (ARGB32, RGBA32, RGB24, Alpha8); false with a
// logged reason for other formats, a block outside the image or too few
// colours.
bool SetImagePixelBlock(uint8_t* pixels, int imageWidth, int imageHeight, int format, int x, int y,
                        int blockWidth, int blockHeight, const ColorRGBAf* colors, size_t colorCount);
// Writes one pixel; coordinates outside the image are wrapped (wrap mode 0,
// Repeat) or clamped (any other mode).
void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color);

// Maps a coordinate into 0 .. size - 1 (0 for an empty size): 0 repeats,
// other modes clamp.
int WrapImageIndex(int value, int size, int wrapMode);

// ---- Padding and mip chains ----

// Right of the source width every row repeats its last source pixel; rows
// above the source height repeat the last source row.
void PadImageEdges(const ImageReference& image, int sourceWidth, int sourceHeight);
// Copies the block rows of a compressed level to the start of the wider block
// rows of the destination; with zeroFill the rest of the destination is 0.
// PVRTC data is twiddled, not stored in block rows: nothing of it is copied.
void PadCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool zeroFill);
// Fills levels 1.. of a mip chain stored level after level (level 0 first)
// by bilinear halving.
void CreateMipMaps(uint8_t* pixels, int width, int height, int depth, int format);

// ---- PNG ----

// Encodes the image as an 8-bit PNG: RGB for RGB24 and RGB565 images, RGBA
// for the other formats, the image's last row first (so the PNG's top row is
// the top of the picture). False on failure.
bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& outBytes);
// The same PNG written to a file; false when encoding or writing fails.
bool SaveImageToPNGFile(const ImageReference& image, const std::string& path);

} // namespace Velto
