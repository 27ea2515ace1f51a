/*
 * Provides image views and owned images over uncompressed pixel memory, along with per-pixel
 * access for scripts, edge padding for enlarged textures, mip-chain building and PNG encoding.
 * ImageReference carries the size, row stride, format and a pointer it does not own. Image adds a
 * zero-filled vector and points the inherited pointer at that vector after every allocation, copy
 * and move. Whole-image format changes (Reformat, CreateMipMaps, PNG encoding) go through
 * BlitImage. The script pixel-block functions assume rows packed at width times bytes per pixel,
 * whereas ImageReference keeps its own stride.
 */
#include "Runtime/GfxDevice/Image.h"

#include "Runtime/GfxDevice/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace Velto {

// ---- Image references and images ----

bool IsValidImageSize(int width, int height, int format)
{
    // Any format outside kTexFormatAlpha8..kTexFormatRGB24Alt, or a side of zero or less, makes
    // the view empty.
    return width > 0 && height > 0 && format >= kTexFormatAlpha8 && format <= kTexFormatRGB24Alt;
}

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* pixels)
    : m_Width(width)
    , m_Height(height)
    , m_RowBytes(rowBytes)
    , m_Format(format)
    , m_Pixels(IsValidImageSize(width, height, format) ? static_cast<uint8_t*>(pixels) : nullptr)
{
}

void ImageReference::BlitImage(const ImageReference& source, int mode)
{
    if (m_Pixels == nullptr || source.m_Pixels == nullptr)
        return;
    BlitSurface(*this, source, mode);
}

ImageReference ImageReference::Clip(int x, int y, int width, int height) const
{
    if (m_Pixels == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // x and y are clamped, and the far edges are cut at the image. On a 10 x 10 image, Clip(8, 3,
    // 5, 20) gives width min(13, 10) - 8 = 2 and height min(23, 10) - 3 = 7.
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    const int clippedWidth = std::max(std::min(x + width, m_Width) - x, 0);
    const int clippedHeight = std::max(std::min(y + height, m_Height) - y, 0);
    // The clipped view keeps the parent's row stride, so stepping one row moves a full parent row.
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format,
                          m_Pixels + x * GetBytesPerPixel(m_Format) + static_cast<ptrdiff_t>(y) * m_RowBytes);
}

Image::Image(int width, int height, int format)
{
    Allocate(width, height, format);
}

void Image::Allocate(int width, int height, int format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    // The stride comes from GetRowBytes for the format and is recorded even when nothing is
    // allocated.
    m_RowBytes = Velto::GetRowBytes(width, format);
    m_Storage.clear();
    m_Pixels = nullptr;
    if (!IsValidImageSize(width, height, format))
        return;
    // The sizes are multiplied in size_t, so a large width times height does not overflow int.
    const size_t bytes = static_cast<size_t>(m_RowBytes) * static_cast<size_t>(height) + GetBytesPerPixel(format);
    m_Storage.assign(bytes, 0);
    m_Pixels = m_Storage.data();
}

Image::Image(const Image& other)
    : ImageReference(other)
    , m_Storage(other.m_Storage)
{
    // The copied vector has its own buffer, so m_Pixels is pointed at it; otherwise the inherited
    // pointer would still refer to other's pixels.
    m_Pixels = m_Storage.empty() ? nullptr : m_Storage.data();
}

Image& Image::operator=(const Image& other)
{
    if (this != &other) {
        ImageReference::operator=(other);
        m_Storage = other.m_Storage;
        m_Pixels = m_Storage.empty() ? nullptr : m_Storage.data();
    }
    return *this;
}

Image::Image(Image&& other) noexcept
    : ImageReference(other)
    , m_Storage(std::move(other.m_Storage))
{
    m_Pixels = m_Storage.empty() ? nullptr : m_Storage.data();
    // Leaves the moved-from image empty at 0 x 0 (Allocate stores nothing for that size) but keeps
    // its format.
    other.Allocate(0, 0, other.m_Format);
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other) {
        ImageReference::operator=(other);
        m_Storage = std::move(other.m_Storage);
        m_Pixels = m_Storage.empty() ? nullptr : m_Storage.data();
        other.Allocate(0, 0, other.m_Format);
    }
    return *this;
}

void Image::Reformat(int width, int height, int format, int mode)
{
    // With the same size and format, the pixels are left untouched, whatever the mode.
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    Image converted(width, height, format);
    // The old pixels are read while they still exist; they are released only when the move
    // assignment replaces them.
    converted.BlitImage(*this, mode);
    *this = std::move(converted);
}

// ---- Pixel access ----

namespace {

float ByteToFloat(uint8_t value)
{
    return value / 255.0f;
}

uint8_t FloatToByte(float value)
{
    // Clamps to 0..1, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and -0.2 gives
    // 0.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

const char kUnsupportedWriteFormat[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

bool ReadPixel(int format, const uint8_t* p, ColorRGBAf& out)
{
    switch (format) {
    case kTexFormatARGB32:
        // ARGB32 keeps alpha in byte 0, followed by red, green and blue.
        out = ColorRGBAf(ByteToFloat(p[1]), ByteToFloat(p[2]), ByteToFloat(p[3]), ByteToFloat(p[0]));
        return true;
    case kTexFormatRGBA32:
        out = ColorRGBAf(ByteToFloat(p[0]), ByteToFloat(p[1]), ByteToFloat(p[2]), ByteToFloat(p[3]));
        return true;
    case kTexFormatRGB24:
        out = ColorRGBAf(ByteToFloat(p[0]), ByteToFloat(p[1]), ByteToFloat(p[2]), 1.0f);
        return true;
    case kTexFormatAlpha8:
        // Alpha8 reads as white carrying the stored alpha.
        out = ColorRGBAf(1.0f, 1.0f, 1.0f, ByteToFloat(p[0]));
        return true;
    default:
        return false;
    }
}

bool WritePixel(int format, uint8_t* p, const ColorRGBAf& c)
{
    switch (format) {
    case kTexFormatARGB32:
        p[0] = FloatToByte(c.a);
        p[1] = FloatToByte(c.r);
        p[2] = FloatToByte(c.g);
        p[3] = FloatToByte(c.b);
        return true;
    case kTexFormatRGBA32:
        // RGBA32 writes its alpha byte and then shares the RGB24 path for the first three bytes.
        p[3] = FloatToByte(c.a);
        [[fallthrough]];
    case kTexFormatRGB24:
        p[0] = FloatToByte(c.r);
        p[1] = FloatToByte(c.g);
        p[2] = FloatToByte(c.b);
        return true;
    case kTexFormatAlpha8:
        p[0] = FloatToByte(c.a);
        return true;
    default:
        return false;
    }
}

// The formats scripts can read and write pixel by pixel.
bool IsPixelAccessFormat(int format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatRGB24 ||
           format == kTexFormatAlpha8;
}

bool IsDXTFormat(int format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// Logs why the block leaves the image (the last failing check wins); true
// when it lies inside.
bool CheckBlockInside(int imageWidth, int imageHeight, int x, int y, int blockWidth, int blockHeight)
{
    char message[128] = {};
    if (x < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    // The sums are taken in 64 bits, so an x + blockWidth near INT_MAX cannot wrap around and
    // pass.
    if (static_cast<int64_t>(x) + blockWidth > imageWidth)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth,
                      imageWidth);
    if (static_cast<int64_t>(y) + blockHeight > imageHeight)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight,
                      imageHeight);
    if (message[0] == '\0')
        return true;
    VELTO_ERROR("%s", message);
    return false;
}

// Decodes only the block rows and columns that cover the rectangle, one band
// of blocks at a time, and reads the colours from the decoded RGBA.
void GetDXTPixelBlock(const uint8_t* pixels, int imageWidth, int format, int x, int y, int blockWidth,
                      int blockHeight, ColorRGBAf* outColors)
{
    // DXT blocks are 4 x 4 pixels and the width rounds up to whole blocks: width 10 gives 3 blocks
    // per row.
    const int blocksPerRow = (imageWidth + 3) / 4;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int firstColumn = x / 4;
    // These are the block columns that cover pixels x .. x + blockWidth - 1: x 5 with width 6
    // gives firstColumn 1 and (5 + 6 + 3) / 4 - 1 = 2 columns, covering pixels 4..11.
    const int columns = (x + blockWidth + 3) / 4 - firstColumn;
    // Room for one band of RGBA: the given number of 4 x 4 blocks at 4 bytes per pixel.
    std::vector<uint8_t> band(static_cast<size_t>(columns) * 4 * 4 * 4);
    const int bandRowLength = columns * 4;
    for (int blockRow = y / 4; blockRow <= (y + blockHeight - 1) / 4; ++blockRow) {
        const uint8_t* source = pixels + (static_cast<size_t>(blockRow) * blocksPerRow + firstColumn) * blockBytes;
        // Decodes the four pixel rows of this block row, starting at the first needed block
        // column, into the band.
        DecompressS3TCTextureFormat(format, bandRowLength, 4, source, bandRowLength, 4, band.data());
        // Only the band rows that fall inside the rectangle are read.
        const int rowStart = std::max(y, blockRow * 4);
        const int rowEnd = std::min(y + blockHeight, blockRow * 4 + 4);
        for (int row = rowStart; row < rowEnd; ++row) {
            const uint8_t* bandRow = band.data() + static_cast<size_t>(row - blockRow * 4) * bandRowLength * 4;
            // The offset x - firstColumn * 4 skips the decoded pixels left of x; with x 5 it is 1.
            for (int column = 0; column < blockWidth; ++column)
                ReadPixel(kTexFormatRGBA32, bandRow + (x - firstColumn * 4 + column) * 4,
                          outColors[(row - y) * blockWidth + column]);
        }
    }
}

} // namespace

bool GetImagePixelBlock(const uint8_t* pixels, int imageWidth, int imageHeight, int format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* outColors)
{
    if (blockWidth < 1 || blockHeight < 1) {
        VELTO_ERROR("Width and height must be positive");
        return false;
    }
    if (!CheckBlockInside(imageWidth, imageHeight, x, y, blockWidth, blockHeight))
        return false;
    // DXT is handled before the format check, since IsPixelAccessFormat refuses it.
    if (IsDXTFormat(format)) {
        GetDXTPixelBlock(pixels, imageWidth, format, x, y, blockWidth, blockHeight, outColors);
        return true;
    }
    if (!IsPixelAccessFormat(format)) {
        VELTO_ERROR("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT");
        return false;
    }
    const int bytesPerPixel = GetBytesPerPixel(format);
    // Rows are taken as packed at width times bytes per pixel; no other stride is accepted.
    const size_t rowBytes = static_cast<size_t>(imageWidth) * bytesPerPixel;
    for (int row = 0; row < blockHeight; ++row) {
        const uint8_t* source = pixels + (y + row) * rowBytes + static_cast<size_t>(x) * bytesPerPixel;
        for (int column = 0; column < blockWidth; ++column)
            ReadPixel(format, source + column * bytesPerPixel, *outColors++);
    }
    return true;
}

bool SetImagePixelBlock(uint8_t* pixels, int imageWidth, int imageHeight, int format, int x, int y,
                        int blockWidth, int blockHeight, const ColorRGBAf* colors, size_t colorCount)
{
    // Compressed formats are refused before any other check, with the same message as other
    // unwritable formats.
    if (IsCompressedTextureFormat(format)) {
        VELTO_ERROR("%s", kUnsupportedWriteFormat);
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1) {
        VELTO_ERROR("Width and height must be positive");
        return false;
    }
    const int64_t needed = static_cast<int64_t>(blockWidth) * blockHeight;
    // The product is formed in 64 bits, and a block of more than INT_MAX pixels is refused even
    // when enough colours are given.
    if (needed > INT_MAX || colorCount < static_cast<size_t>(needed)) {
        VELTO_ERROR("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + blockWidth > imageWidth ||
        static_cast<int64_t>(y) + blockHeight > imageHeight) {
        VELTO_ERROR("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsPixelAccessFormat(format)) {
        VELTO_ERROR("%s", kUnsupportedWriteFormat);
        return false;
    }
    const int bytesPerPixel = GetBytesPerPixel(format);
    const size_t rowBytes = static_cast<size_t>(imageWidth) * bytesPerPixel;
    for (int row = 0; row < blockHeight; ++row) {
        uint8_t* destination = pixels + (y + row) * rowBytes + static_cast<size_t>(x) * bytesPerPixel;
        for (int column = 0; column < blockWidth; ++column)
            WritePixel(format, destination + column * bytesPerPixel, *colors++);
    }
    return true;
}

int WrapImageIndex(int value, int size, int wrapMode)
{
    if (size <= 0)
        return 0;
    if (wrapMode == 0) {
        // C++ % keeps the sign of value, so a negative remainder is shifted up: -1 in size 4 gives
        // -1 + 4 = 3, while clamping would give 0.
        const int remainder = value % size;
        return remainder < 0 ? remainder + size : remainder;
    }
    return std::clamp(value, 0, size - 1);
}

void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    // Only out-of-range coordinates are mapped, so in-range ones skip WrapImageIndex.
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) {
        x = WrapImageIndex(x, image.GetWidth(), wrapMode);
        y = WrapImageIndex(y, image.GetHeight(), wrapMode);
    }
    // Checked after mapping: an empty view gives no address to write to.
    if (image.GetImageData() == nullptr)
        return;
    uint8_t* pixel = image.GetRowPtr(y) + static_cast<size_t>(x) * GetBytesPerPixel(image.GetFormat());
    // A format WritePixel does not know is logged, and the pixel is left unchanged.
    if (!WritePixel(image.GetFormat(), pixel, color))
        VELTO_ERROR("%s", kUnsupportedWriteFormat);
}

// ---- Padding and mip chains ----

void PadImageEdges(const ImageReference& image, int sourceWidth, int sourceHeight)
{
    if (image.GetImageData() == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int bytesPerPixel = GetBytesPerPixel(image.GetFormat());
    // The source size is cut to the image; each padded pixel copies the last source pixel of its
    // row.
    sourceWidth = std::min(sourceWidth, image.GetWidth());
    sourceHeight = std::min(sourceHeight, image.GetHeight());
    for (int y = 0; y < sourceHeight; ++y) {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + (sourceWidth - 1) * bytesPerPixel;
        for (int x = sourceWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + x * bytesPerPixel, last, bytesPerPixel);
    }
    // Rows above the source height copy the already padded last source row, so the corner region
    // also repeats the last source pixel; this depends on the width padding running first.
    const uint8_t* lastRow = image.GetRowPtr(sourceHeight - 1);
    for (int y = sourceHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, static_cast<size_t>(image.GetWidth()) * bytesPerPixel);
}

void PadCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool zeroFill)
{
    if (format >= kTexFormatPVRTCRGB2 && format <= kTexFormatPVRTCRGBA4) {
        // PVRTC only gets the destination cleared, and only when zeroFill is set.
        if (zeroFill)
            std::memset(destination, 0,
                        static_cast<size_t>(CalculateImageSize(destinationWidth, destinationHeight, format)));
        return;
    }
    int tileWidth = 4;
    int tileHeight = 4;
    // 8-byte blocks for DXT1, ETC1 and ATC RGB; 16 bytes for the other 4 x 4 formats.
    int tileBytes = (format == kTexFormatDXT1 || format == kTexFormatETC1RGB || format == kTexFormatATCRGB) ? 8 : 16;
    if (format >= kTexFormatTiled13 && format <= kTexFormatTiled20) {
        // Indexed by format - kTexFormatTiled13, each entry giving tile width and height; these
        // formats use 32-byte tiles.
        static constexpr int kTileSizes[8][2] = {{8, 8}, {8, 4}, {8, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {8, 8}};
        tileWidth = kTileSizes[format - kTexFormatTiled13][0];
        tileHeight = kTileSizes[format - kTexFormatTiled13][1];
        tileBytes = 32;
    }
    // Bytes per tile row, rounding up: DXT5 at source width 10 gives 3 tiles, 48 bytes;
    // destination width 16 gives 4 tiles, 64 bytes.
    const size_t sourceRowBytes = static_cast<size_t>((sourceWidth + tileWidth - 1) / tileWidth) * tileBytes;
    const size_t destinationRowBytes =
        static_cast<size_t>((destinationWidth + tileWidth - 1) / tileWidth) * tileBytes;
    const int sourceRows = (sourceHeight + tileHeight - 1) / tileHeight;
    const int destinationRows = (destinationHeight + tileHeight - 1) / tileHeight;
    // Each row copies the narrower of the two, so with those numbers 48 bytes go across and, with
    // zeroFill, the last 16 are cleared.
    const size_t copied = std::min(sourceRowBytes, destinationRowBytes);
    for (int row = 0; row < destinationRows; ++row) {
        uint8_t* target = destination + row * destinationRowBytes;
        if (row < sourceRows) {
            std::memcpy(target, source + row * sourceRowBytes, copied);
            if (zeroFill)
                std::memset(target + copied, 0, destinationRowBytes - copied);
        } else if (zeroFill) {
            // Destination rows past the source are cleared only with zeroFill; otherwise they keep
            // their contents.
            std::memset(target, 0, destinationRowBytes);
        }
    }
}

void CreateMipMaps(uint8_t* pixels, int width, int height, int depth, int format)
{
    // CalculateMipMapCount gives the level count (depth is used only here), so levels - 1 halvings
    // run.
    const int levels = CalculateMipMapCount(width, height, depth);
    const int rowBytesPerPixel = GetBytesPerPixel(format);
    for (int level = 0; level + 1 < levels; ++level) {
        // Rows are taken as packed at width times bytes per pixel.
        ImageReference current(width, height, width * rowBytesPerPixel, format, pixels);
        // Moves past the level just read, by its CalculateImageSize, to where the next level
        // starts.
        pixels += CalculateImageSize(width, height, format);
        // Each side halves and stops at 1: 5 x 1, then 2 x 1, then 1 x 1.
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ImageReference next(width, height, width * rowBytesPerPixel, format, pixels);
        next.BlitImage(current, kImageBlitBilinearScale);
    }
}

// ---- PNG ----

namespace {

void PNGWriteToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the output vector passed to png_set_write_fn; each chunk is appended to
    // it.
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void PNGFlushNothing(png_structp)
{
}

// Runs libpng; its errors come back through longjmp, so this frame owns
// nothing that needs a destructor.
bool EncodeRows(const ImageReference& image, std::vector<uint8_t>& outBytes, int colorType)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // setjmp returns nonzero when a later libpng call in this function reports an error; control
    // comes back here, the structs are destroyed and false is returned.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &outBytes, &PNGWriteToBuffer, &PNGFlushNothing);
    // Level 1 asks zlib for fast, light compression.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = image.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, image.GetRowPtr(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& outBytes)
{
    // Cleared first so that any failure leaves an empty vector.
    outBytes.clear();
    if (image.GetImageData() == nullptr)
        return false;
    outBytes.reserve(4096);
    const bool rgb = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    // Converting into a new RGB24 or RGBA32 image gives packed 8-bit rows in the channel order the
    // chosen colour type needs, whatever the source format; RGB565 has no alpha, so it goes to
    // RGB.
    Image converted(image.GetWidth(), image.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    converted.BlitImage(image, kImageBlitCopy);
    if (!EncodeRows(converted, outBytes, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA))
        outBytes.clear();
    return !outBytes.empty();
}

bool SaveImageToPNGFile(const ImageReference& image, const std::string& path)
{
    std::vector<uint8_t> bytes;
    // The file is written only when encoding succeeds.
    return EncodeImageToPNG(image, bytes) && WriteBytesToFile(bytes.data(), bytes.size(), path);
}

} // namespace Velto
