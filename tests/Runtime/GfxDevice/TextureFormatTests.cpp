/*
 * Checks the texture-format helpers against tables of integer format codes: validity, compression,
 * bytes per pixel, image sizes, mip counts and mip-chain offsets. Each table row runs in a loop
 * under SCOPED_TRACE, so a failure names the row that broke. Compressed codes report zero bytes
 * per pixel, and their sizes come only from CalculateImageSize. The mip-chain test builds on the
 * single-level sizes: each level's offset is the running sum of the levels before it.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {

TEST(TextureFormatTests, ValidityAndCompression)
{
    // One row per format code. bytesPerPixel is 0 for invalid and compressed codes alike, so only
    // the two flags tell those cases apart.
    struct Case {
        int format;
        bool valid;
        bool compressed;
        int bytesPerPixel;
    };
    // Codes are probed at and around the edges of the accepted ranges, in the gaps between them,
    // below zero and past the last code.
    const Case cases[] = {
        {0, false, false, 0},
        {1, true, false, 1},
        {2, true, false, 2},
        {3, true, false, 3},
        {4, true, false, 4},
        {5, true, false, 4},
        {6, true, false, 16},
        {7, true, false, 2},
        {8, true, false, 3},
        {9, true, false, 2},
        {10, true, true, 0},
        {12, true, true, 0},
        {13, true, true, 0},
        {20, true, true, 0},
        {21, false, false, 0},
        {29, false, false, 0},
        {30, true, true, 0},
        {34, true, true, 0},
        {36, true, true, 0},
        {37, false, false, 0},
        {-1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(IsValidTextureFormat(c.format), c.valid);
        EXPECT_EQ(IsCompressedTextureFormat(c.format), c.compressed);
        EXPECT_EQ(GetBytesPerPixel(c.format), c.bytesPerPixel);
    }
    // Row bytes are width times bytes per pixel: 10 pixels of 3 bytes give 30.
    EXPECT_EQ(GetRowBytes(10, kTexFormatRGB24), 30);
}

TEST(TextureFormatTests, ImageSizes)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int format;
        int size;
    };
    // Uncompressed rows are width x height x bytes per pixel, e.g. 100 x 60 x 4 = 24000. Block
    // rows round each side up to whole 4 x 4 blocks: DXT5 at 5 x 5 takes 2 x 2 blocks of 16 bytes,
    // 64 in all. The PVRTC rows have a floor: 8 x 8 at 2 bits per pixel would be 16 bytes but 32
    // is expected. An invalid code yields 0.
    const Case cases[] = {
        {"RGBA32", 100, 60, kTexFormatRGBA32, 24000},
        {"RGB565", 3, 5, kTexFormatRGB565, 30},
        {"ARGBFloat", 2, 2, kTexFormatARGBFloat, 64},
        {"PVRTC 2 bpp at 8 x 8", 8, 8, kTexFormatPVRTCRGBA2, 32},
        {"PVRTC 2 bpp at 32 x 16", 32, 16, kTexFormatPVRTCRGB2, 128},
        {"PVRTC 4 bpp at 4 x 4", 4, 4, kTexFormatPVRTCRGB4, 32},
        {"PVRTC 4 bpp at 16 x 8", 16, 8, kTexFormatPVRTCRGBA4, 64},
        {"ETC1 at 2 x 2", 2, 2, kTexFormatETC1RGB, 8},
        {"ETC1 at 6 x 6 in whole blocks", 6, 6, kTexFormatETC1RGB, 32},
        {"DXT5 at 5 x 5", 5, 5, kTexFormatDXT5, 64},
        {"DXT1 at 1 x 1", 1, 1, kTexFormatDXT1, 8},
        {"DXT3 at 8 x 4", 8, 4, kTexFormatDXT3, 32},
        {"ATC RGB at 4 x 8", 4, 8, kTexFormatATCRGB, 16},
        {"ATC RGBA at 5 x 1", 5, 1, kTexFormatATCRGBA, 32},
        {"tiled 13 at 9 x 9", 9, 9, 13, 128},
        {"tiled 14 at 8 x 5", 8, 5, 14, 64},
        {"tiled 19 at 1 x 1", 1, 1, 19, 64},
        {"tiled 20 at 8 x 8", 8, 8, 20, 32},
        {"invalid", 8, 8, 25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.size);
    }
}

TEST(TextureFormatTests, MipMapCounts)
{
    struct Case {
        int width;
        int height;
        int depth;
        int count;
    };
    // The count is one more than floor(log2) of the largest extent. 100 gives 6 + 1 = 7, and a
    // depth of 256 gives 8 + 1 = 9 even at 1 x 1. Zero extents still give one level.
    const Case cases[] = {
        {1, 1, 1, 1},
        {2, 1, 1, 2},
        {100, 20, 1, 7},
        {100, 60, 1, 7},
        {128, 64, 1, 8},
        {1, 1, 256, 9},
        {1024, 1024, 1, 11},
        {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
        EXPECT_EQ(CalculateMipMapCount(c.width, c.height, c.depth), c.count);
    }
}

TEST(TextureFormatTests, MipChainOfA100By60Image)
{
    // 100x60, 50x30, 25x15, 12x7, 6x3, 3x1, 1x1 pixels of 4 bytes.
    const int levelSizes[] = {24000, 6000, 1500, 336, 72, 12, 4};
    // offset holds the sum of all earlier level sizes, which is what CalculateMipMapOffset must
    // return for the next level.
    int offset = 0;
    for (int level = 0; level < 7; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(CalculateMipMapOffset(100, 60, kTexFormatRGBA32, level), offset);
        offset += levelSizes[level];
    }
    // After the loop offset is the sum of all seven levels, 31924 bytes, which must equal the size
    // of the whole chain.
    EXPECT_EQ(CalculateImageSizeWithMipMaps(100, 60, kTexFormatRGBA32), offset);
    // Compressed levels below the block size still take a whole block.
    EXPECT_EQ(CalculateImageSizeWithMipMaps(4, 4, kTexFormatDXT1), 3 * 8);
    // Offsets keep growing past the 1 x 1 level at 4 bytes per level, so level 40 of a 1 x 1 image
    // starts at 40 x 4 = 160.
    EXPECT_EQ(CalculateMipMapOffset(1, 1, kTexFormatRGBA32, 40), 40 * 4);
}

} // namespace
