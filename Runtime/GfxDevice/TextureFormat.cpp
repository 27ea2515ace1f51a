/*
 * Classifies texture format codes and computes the byte sizes of single images and whole mip
 * chains. CalculateImageSize picks a rule by format family: whole 4 x 4 blocks, PVRTC with minimum
 * dimensions, tiled layouts from a table, or plain bytes per pixel. The mip functions add up its
 * results over levels that halve down to 1 x 1, so an offset or chain size always matches what
 * CalculateImageSize reports per level.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>
#include <bit>

namespace Velto {

namespace {

// Storage of the tiled codes 13-20: the sizes round up to the tile.
struct TileLayout {
    int width;
    int height;
    int bitsPerPixel;
};

// Indexed by format minus kTexFormatTiled13, so its eight rows stand for codes 13 to 20 in order;
// the range check in CalculateImageSize keeps the index inside the table.
constexpr TileLayout kTileLayouts[] = {
    {8, 8, 4},
    {8, 4, 8},
    {8, 4, 8},
    {4, 4, 16},
    {4, 4, 16},
    {4, 4, 16},
    {4, 4, 32},
    {8, 8, 4},
};

int RoundUp(int value, int multiple)
{
    // Example: RoundUp(10, 8) = 17 / 8 * 8 = 16; a value already on a multiple stays as it is.
    return (value + multiple - 1) / multiple * multiple;
}

int BlockCount(int width, int height)
{
    // Partial blocks count as whole ones: 5 x 3 pixels give 2 x 1 = 2 blocks, and 1 x 1 still
    // gives 1.
    return ((width + 3) / 4) * ((height + 3) / 4);
}

} // namespace

bool IsValidTextureFormat(int format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatTiled20)
        || (format >= kTexFormatPVRTCRGB2 && format <= kTexFormatATCRGBA);
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatTiled20)
        || (format >= kTexFormatPVRTCRGB2 && format <= kTexFormatATCRGBA);
}

int GetBytesPerPixel(int format)
{
    switch (format) {
    case kTexFormatAlpha8:
        return 1;
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatAlpha16:
        return 2;
    case kTexFormatRGB24:
    case kTexFormatRGB24Alt:
        return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
        return 4;
    case kTexFormatARGBFloat:
        return 16;
    default:
        return 0;
    }
}

int GetRowBytes(int width, int format)
{
    return width * GetBytesPerPixel(format);
}

int CalculateImageSize(int width, int height, int format)
{
    switch (format) {
    case kTexFormatDXT1:
    case kTexFormatATCRGB:
    case kTexFormatETC1RGB:   // whole 4 x 4 blocks, as decoders and GL read them
        return BlockCount(width, height) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATCRGBA:
        return BlockCount(width, height) * 16;
    case kTexFormatPVRTCRGB2:
    case kTexFormatPVRTCRGBA2:
        // PVRTC 2 bpp is stored as at least 16 x 8 pixels, rounded up to whole bytes: a 4 x 4
        // level still takes 16 * 8 * 2 / 8 = 32 bytes.
        return (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8;
    case kTexFormatPVRTCRGB4:
    case kTexFormatPVRTCRGBA4:
        // At 4 bpp the floor is 8 x 8, so every level of 8 x 8 or smaller takes 32 bytes.
        return (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8;
    default:
        break;
    }
    if (format >= kTexFormatTiled13 && format <= kTexFormatTiled20) {
        const TileLayout& tile = kTileLayouts[format - kTexFormatTiled13];
        // Example: code 13 at 10 x 10 rounds up to 16 x 16 at 4 bits, 16 * 16 * 4 / 8 = 128 bytes.
        return RoundUp(width, tile.width) * RoundUp(height, tile.height) * tile.bitsPerPixel / 8;
    }
    // Uncompressed codes; a code GetBytesPerPixel does not know gives 0 bytes.
    return width * GetBytesPerPixel(format) * height;
}

int CalculateMipMapCount(int width, int height, int depth)
{
    const int largest = std::max({width, height, depth});
    if (largest <= 0)
        return 1;
    // bit_width counts the halvings down to 1: 256 gives 9 levels, 300 also 9, and 1 gives 1.
    return std::bit_width(static_cast<unsigned>(largest));
}

int CalculateMipMapOffset(int width, int height, int format, int level)
{
    int offset = 0;
    for (int i = 0; i < level; ++i) {
        // The shift is capped at 31 because shifting an int by its full width is undefined; the
        // max with 1 below turns such levels into 1 x 1.
        const int shift = std::min(i, 31);
        offset += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return offset;
}

int CalculateImageSizeWithMipMaps(int width, int height, int format)
{
    // The offset just past the last level is the byte size of the whole chain.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount(width, height, 1));
}

} // namespace Velto
