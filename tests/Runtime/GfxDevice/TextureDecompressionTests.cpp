#include "Runtime/GfxDevice/TextureDecompression.h"

#include "Runtime/GfxDevice/TextureFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace Velto;

namespace {

// A PVRTC block of the given little-endian modulation and colour words.
void PutPVRTCBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colours)
{
    for (int i = 0; i < 4; ++i) {
        data[index * 8 + i] = static_cast<uint8_t>(modulation >> (8 * i));
        data[index * 8 + 4 + i] = static_cast<uint8_t>(colours >> (8 * i));
    }
}

// Opaque colours A and B (5-bit channels; A's blue is 4 bits) and the mode bit.
uint32_t OpaqueColours(int ar, int ag, int ab4, int br, int bg, int bb, bool punchThrough)
{
    const uint32_t a = 0x8000u | (ar << 10) | (ag << 5) | (ab4 << 1) | (punchThrough ? 1 : 0);
    const uint32_t b = 0x8000u | (br << 10) | (bg << 5) | bb;
    return a | (b << 16);
}

std::array<uint8_t, 4> Pixel(const std::vector<uint8_t>& rgba, int rowLength, int x, int y)
{
    std::array<uint8_t, 4> p{};
    std::memcpy(p.data(), rgba.data() + (static_cast<size_t>(y) * rowLength + x) * 4, 4);
    return p;
}

} // namespace

TEST(TextureDecompress, PVRTCReadsAtLeastATwoByTwoBlockGrid)
{
    struct Case {
        const char* name;
        int format, width, height;
        size_t blocks;
    } cases[] = {
        {"8 x 8 at 4 bpp", kTexFormatPVRTCRGBA4, 8, 8, 4},
        {"4 x 4 at 4 bpp", kTexFormatPVRTCRGBA4, 4, 4, 4},
        {"16 x 8 at 2 bpp", kTexFormatPVRTCRGB2, 16, 8, 4},
        {"8 x 8 at 2 bpp", kTexFormatPVRTCRGBA2, 8, 8, 4},
        {"32 x 16 at 4 bpp", kTexFormatPVRTCRGB4, 32, 16, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<size_t>(CalculateImageSize(c.width, c.height, c.format)), c.blocks * 8) << c.name;
        // Solid white in both colours: every pixel decodes to white, and
        // nothing is written past width x height pixels.
        std::vector<uint8_t> data(c.blocks * 8);
        for (size_t i = 0; i < c.blocks; ++i)
            PutPVRTCBlock(data, i, 0x5A5A5A5A, OpaqueColours(31, 31, 15, 31, 31, 31, false));
        std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4 + 4, 0xCD);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, data.data(), c.width, c.height,
                                                  rgba.data()))
            << c.name;
        for (int i = 0; i < c.width * c.height; ++i)
            ASSERT_EQ(Pixel(rgba, c.width, i, 0), (std::array<uint8_t, 4>{255, 255, 255, 255})) << c.name << " " << i;
        EXPECT_EQ(rgba[rgba.size() - 1], 0xCD) << c.name;
    }
}

TEST(TextureDecompress, PVRTCModulatesBetweenTheTwoColours)
{
    // Every block: A black, B white; pixel modulation values 0..3 in turn.
    // Weights 0, 3, 5, 8 eighths of the way from A to B.
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < 4; ++i)
        PutPVRTCBlock(data, i, 0xE4E4E4E4, OpaqueColours(0, 0, 0, 31, 31, 31, false));
    std::vector<uint8_t> rgba(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTCRGB4, 8, 8, data.data(), 8, 8, rgba.data()));
    const int expected[4] = {0, 255 * 3 / 8, 255 * 5 / 8, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(Pixel(rgba, 8, x, 0)[0], expected[x], 1) << x;
}

TEST(TextureDecompress, PVRTCPunchThroughValueTwoIsTransparent)
{
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < 4; ++i)
        PutPVRTCBlock(data, i, 0xAAAAAAAA, OpaqueColours(31, 0, 0, 0, 0, 31, true));
    std::vector<uint8_t> rgba(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTCRGBA4, 8, 8, data.data(), 8, 8, rgba.data()));
    const std::array<uint8_t, 4> p = Pixel(rgba, 8, 3, 5);
    EXPECT_EQ(p[3], 0);
    // Half way between red and blue.
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_NEAR(p[2], 128, 1);
}

TEST(TextureDecompress, PVRTCNeedsPowerOfTwoSizes)
{
    std::vector<uint8_t> data(64);
    std::vector<uint8_t> rgba(12 * 8 * 4);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTCRGB4, 12, 8, data.data(), 12, 8, rgba.data()));
}

TEST(TextureDecompress, ETC1IndividualModeAddsTheTableModifiers)
{
    // Base colours 0x8 in both halves (136), table 0, flip off; pixel indices
    // 0..3 for the first four pixels of column 0 (bit y + 4x).
    const uint8_t block[8] = {0x88, 0x88, 0x88, 0x00, 0x00, 0x0C, 0x00, 0x0A};
    std::vector<uint8_t> rgba(16 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC1RGB, 4, 4, block, 4, 4, rgba.data()));
    const int expected[4] = {138, 144, 134, 128};   // +2, +8, -2, -8
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Pixel(rgba, 4, 0, y), (std::array<uint8_t, 4>{static_cast<uint8_t>(expected[y]),
                                                                  static_cast<uint8_t>(expected[y]),
                                                                  static_cast<uint8_t>(expected[y]), 255}))
            << y;
    }
}

TEST(TextureDecompress, ETC1WritesWholeBlocksWithTheRowLength)
{
    // 6 x 6: 2 x 2 blocks; the destination rows are 8 pixels apart.
    std::vector<uint8_t> blocks(CalculateImageSize(6, 6, kTexFormatETC1RGB));
    ASSERT_EQ(blocks.size(), 32u);
    blocks[8] = 0xFF;   // block 1: red base 15 in both halves
    blocks[9] = 0x00;
    blocks[10] = 0x00;
    std::vector<uint8_t> rgba(8 * 8 * 4, 0xCD);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC1RGB, 6, 6, blocks.data(), 8, 8, rgba.data()));
    EXPECT_EQ(Pixel(rgba, 8, 0, 0)[0], 2);
    EXPECT_EQ(Pixel(rgba, 8, 7, 3)[0], 255);
    EXPECT_EQ(Pixel(rgba, 8, 7, 7)[3], 255);
    // Too small a destination for whole blocks is refused untouched.
    std::vector<uint8_t> small(6 * 6 * 4, 0xCD);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC1RGB, 6, 6, blocks.data(), 6, 6, small.data()));
    EXPECT_EQ(small, std::vector<uint8_t>(6 * 6 * 4, 0xCD));
}

TEST(TextureDecompress, NativeDecoderLeavesOtherFormatsAlone)
{
    const int formats[] = {kTexFormatDXT1, kTexFormatDXT5, kTexFormatATCRGB, kTexFormatATCRGBA, kTexFormatTiled13,
                           kTexFormatRGBA32};
    std::vector<uint8_t> data(64);
    for (int format : formats) {
        std::vector<uint8_t> rgba(16 * 4, 0xCD);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, data.data(), 4, 4, rgba.data())) << format;
        EXPECT_EQ(rgba, std::vector<uint8_t>(16 * 4, 0xCD)) << format;
    }
    std::vector<uint8_t> rgba(16 * 4, 0xCD);
    EXPECT_FALSE(DecompressS3TCTextureFormat(kTexFormatETC1RGB, 4, 4, data.data(), 4, 4, rgba.data()));
    EXPECT_FALSE(DecompressTextureFormat(kTexFormatATCRGB, 4, 4, data.data(), 4, 4, rgba.data()));
}

TEST(TextureDecompress, DXTPalettesAndAlpha)
{
    // Colour 0 white, colour 1 black; indices 0, 1, 2, 3 along the first row.
    const uint8_t colours[8] = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0x00, 0x00, 0x00};
    std::vector<uint8_t> rgba(16 * 4);
    ASSERT_TRUE(DecompressS3TCTextureFormat(kTexFormatDXT1, 4, 4, colours, 4, 4, rgba.data()));
    EXPECT_EQ(Pixel(rgba, 4, 0, 0), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(rgba, 4, 1, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(rgba, 4, 2, 0), (std::array<uint8_t, 4>{170, 170, 170, 255}));
    EXPECT_EQ(Pixel(rgba, 4, 3, 0), (std::array<uint8_t, 4>{85, 85, 85, 255}));

    // Three-colour DXT1 (colour 0 not above colour 1): index 3 is opaque black.
    const uint8_t threeColour[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(DecompressS3TCTextureFormat(kTexFormatDXT1, 4, 4, threeColour, 4, 4, rgba.data()));
    EXPECT_EQ(Pixel(rgba, 4, 2, 2), (std::array<uint8_t, 4>{0, 0, 0, 255}));

    // DXT3: explicit 4-bit alpha, pixel 1 = 0xF, pixel 0 = 0x1.
    uint8_t dxt3[16] = {0xF1};
    std::memcpy(dxt3 + 8, colours, 8);
    ASSERT_TRUE(DecompressS3TCTextureFormat(kTexFormatDXT3, 4, 4, dxt3, 4, 4, rgba.data()));
    EXPECT_EQ(Pixel(rgba, 4, 0, 0)[3], 17);
    EXPECT_EQ(Pixel(rgba, 4, 1, 0)[3], 255);

    // DXT5: alpha 0 = 200, alpha 1 = 100, codes 0, 1, 2, 7 for the first four.
    uint8_t dxt5[16] = {200, 100, 0x88, 0x0E};
    std::memcpy(dxt5 + 8, colours, 8);
    ASSERT_TRUE(DecompressS3TCTextureFormat(kTexFormatDXT5, 4, 4, dxt5, 4, 4, rgba.data()));
    EXPECT_EQ(Pixel(rgba, 4, 0, 0)[3], 200);
    EXPECT_EQ(Pixel(rgba, 4, 1, 0)[3], 100);
    EXPECT_EQ(Pixel(rgba, 4, 2, 0)[3], (200 * 6 + 100) / 7);
    EXPECT_EQ(Pixel(rgba, 4, 3, 0)[3], (200 * 1 + 100 * 6) / 7);
    // With alpha 0 not above alpha 1, codes 6 and 7 are 0 and 255.
    uint8_t dxt5Six[16] = {100, 200, 0x80, 0x0F};
    std::memcpy(dxt5Six + 8, colours, 8);
    ASSERT_TRUE(DecompressS3TCTextureFormat(kTexFormatDXT5, 4, 4, dxt5Six, 4, 4, rgba.data()));
    EXPECT_EQ(Pixel(rgba, 4, 2, 0)[3], 0);
    EXPECT_EQ(Pixel(rgba, 4, 3, 0)[3], 255);
}
