/*
 * Exercises the image helpers through their public calls: owned images and views, blits between
 * byte layouts and scaling modes, clipping, edge padding, compressed-level padding, mip averaging,
 * per-pixel block reads and writes, and PNG encoding. Most tests build a small known image with
 * MakeGradient or a literal byte array, run one operation, and read the result back through
 * PixelAt, so every expectation is a plain byte array. Failure cases are checked both by the
 * returned value and by the message captured from the console, so the wording of those messages is
 * part of what is tested.
 */
#include "Runtime/GfxDevice/Image.h"

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Color.h"
#include "Support/ConsoleCapture.h"
#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

namespace {

// A 4 x 4 RGBA32 image whose pixel (x, y) is (x * 60, y * 60, 7, 255).
Image MakeGradient()
{
    Image image(4, 4, kTexFormatRGBA32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Rows come from GetRowPtr, so within a row the offset only needs x times the 4 bytes
            // of an RGBA32 pixel.
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            // x and y never exceed 3, so channel values are 0, 60, 120 or 180 and the narrowing
            // cast never wraps.
            p[0] = static_cast<uint8_t>(x * 60);
            p[1] = static_cast<uint8_t>(y * 60);
            p[2] = 7;
            p[3] = 255;
        }
    }
    return image;
}

std::array<uint8_t, 4> PixelAt(const ImageReference& image, int x, int y)
{
    // The array starts zeroed, so for 3-byte and 1-byte formats the entries past GetBytesPerPixel
    // read as 0 in comparisons.
    std::array<uint8_t, 4> p{};
    std::memcpy(p.data(), image.GetRowPtr(y) + x * GetBytesPerPixel(image.GetFormat()),
                GetBytesPerPixel(image.GetFormat()));
    return p;
}

} // namespace

// ---- Image buffers and views ----

TEST(ImageBlit, ImageOwnsZeroedPixelsPlusSparePixel)
{
    Image image(3, 2, kTexFormatRGB24);
    ASSERT_NE(image.GetImageData(), nullptr);
    // Three RGB24 pixels take 3 * 3 = 9 bytes and the row is reported as exactly that, with no
    // padding.
    EXPECT_EQ(image.GetRowBytes(), 9);
    // The bound is 18 image bytes plus 3 more, so the loop also reads the spare pixel past the
    // last row and requires it to be zero too.
    for (int i = 0; i < 3 * 2 * 3 + 3; ++i)
        EXPECT_EQ(image.GetImageData()[i], 0);
}

TEST(ImageBlit, InvalidSizeOrFormatKeepsNoPixels)
{
    struct Case {
        const char* name;
        int width, height, format;
    } cases[] = {
        {"zero width", 0, 4, kTexFormatRGBA32},
        {"negative height", 4, -1, kTexFormatRGBA32},
        {"compressed", 4, 4, kTexFormatDXT1},
        {"Alpha16 has no blitter layout", 4, 4, kTexFormatAlpha16},
    };
    // Each case is tried on an owning Image and on an ImageReference. The reference is given a
    // real 64-byte buffer, so a null result can only come from rejecting the size or format, not
    // from a null pointer.
    for (const Case& c : cases) {
        Image image(c.width, c.height, c.format);
        EXPECT_EQ(image.GetImageData(), nullptr) << c.name;
        uint8_t pixels[64];
        EXPECT_EQ(ImageReference(c.width, c.height, 16, c.format, pixels).GetImageData(), nullptr) << c.name;
    }
}

TEST(ImageBlit, CopyModeFillsOnlyTheOverlap)
{
    const Image source = MakeGradient();
    Image destination(8, 8, kTexFormatRGBA32);
    // The 4 x 4 source lands at the destination's origin unscaled. Destination (3, 3) holds source
    // (3, 3), which is (180, 180, 7, 255), while pixels just past the overlap keep the zero fill
    // from construction.
    destination.BlitImage(source, kImageBlitCopy);
    EXPECT_EQ(PixelAt(destination, 3, 3), (std::array<uint8_t, 4>{180, 180, 7, 255}));
    EXPECT_EQ(PixelAt(destination, 4, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(destination, 0, 4), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(ImageBlit, BilinearModeFillsEveryPixelBetweenTheCorners)
{
    const Image source = MakeGradient();
    Image destination(8, 8, kTexFormatRGBA32);
    destination.BlitImage(source, kImageBlitBilinearScale);
    // Enlarging walks from the first to the last source pixel.
    EXPECT_EQ(PixelAt(destination, 0, 0), (std::array<uint8_t, 4>{0, 0, 7, 255}));
    // Corner maps to corner, so destination 7 reads source 3, whose red and green are 3 * 60 =
    // 180. A difference of one is allowed for rounding.
    EXPECT_NEAR(PixelAt(destination, 7, 7)[0], 180, 1);
    EXPECT_NEAR(PixelAt(destination, 7, 7)[1], 180, 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(PixelAt(destination, x, y)[3], 255) << x << "," << y;
            if (x > 0) {
                // Source red only grows with x, so interpolating along a row must never make it
                // drop from one pixel to the next.
                EXPECT_GE(PixelAt(destination, x, y)[0], PixelAt(destination, x - 1, y)[0]);
            }
        }
    }
    // Step (4 * 65536 - 65536) / 7: x = 1 lies 3/7 of the way to source pixel 1.
    EXPECT_NEAR(PixelAt(destination, 1, 0)[0], 60 * 3 / 7, 1);
}

TEST(ImageBlit, NearestStretchTakesTheCentreSample)
{
    const Image source = MakeGradient();
    Image destination(2, 2, kTexFormatRGBA32);
    destination.BlitImage(source, kImageBlitStretch);
    // Step 2.0 starting at 1.0: source pixels 1 and 3.
    EXPECT_EQ(PixelAt(destination, 0, 0), (std::array<uint8_t, 4>{60, 60, 7, 255}));
    // Destination 1 samples at 1.0 + 2.0 = 3.0 in both axes, which is source (3, 3) = (180, 180,
    // 7, 255).
    EXPECT_EQ(PixelAt(destination, 1, 1), (std::array<uint8_t, 4>{180, 180, 7, 255}));
}

// Each case blits the RGBA32 colour into a 1 x 1 image of that format and back, so the expectation
// shows what the middle layout keeps. RGB layouts drop alpha, which reads back as 0xFF, and Alpha8
// keeps only alpha under white. For ARGB4444, 0x12 keeps its high nibble and reads back as 0x11.
// For RGB565, blue 0x56 keeps its top five bits 01010 and reads back as 0x50 | 0x02 = 0x52.
TEST(ImageBlit, ConvertsBetweenEveryByteLayout)
{
    // One opaque-ish colour through each format and back to RGBA32.
    struct Case {
        int format;
        std::array<uint8_t, 4> expected;
    } cases[] = {
        {kTexFormatRGBA32, {0x12, 0x34, 0x56, 0x78}},
        {kTexFormatARGB32, {0x12, 0x34, 0x56, 0x78}},
        {kTexFormatRGB24, {0x12, 0x34, 0x56, 0xFF}},
        {kTexFormatRGB24Alt, {0x12, 0x34, 0x56, 0xFF}},
        {kTexFormatAlpha8, {0xFF, 0xFF, 0xFF, 0x78}},
        {kTexFormatARGB4444, {0x11, 0x33, 0x55, 0x77}},
        {kTexFormatRGB565, {0x10, 0x34, 0x52, 0xFF}},
    };
    uint8_t rgba[4] = {0x12, 0x34, 0x56, 0x78};
    // The third argument is the row byte count, which is 4 for a single RGBA32 pixel.
    const ImageReference source(1, 1, 4, kTexFormatRGBA32, rgba);
    for (const Case& c : cases) {
        Image middle(1, 1, c.format);
        // No mode is passed here. Source and destination are both 1 x 1, so no scaling takes part.
        middle.BlitImage(source);
        Image back(1, 1, kTexFormatRGBA32);
        back.BlitImage(middle);
        EXPECT_EQ(PixelAt(back, 0, 0), c.expected) << "format " << c.format;
    }
}

TEST(ImageBlit, ARGB32StoresAlphaFirst)
{
    uint8_t rgba[4] = {1, 2, 3, 4};
    Image argb(1, 1, kTexFormatARGB32);
    argb.BlitImage(ImageReference(1, 1, 4, kTexFormatRGBA32, rgba));
    // The round trip above converts back to RGBA32 and so cannot show the stored order. Here the
    // alpha 4 sits in byte 0 and R, G, B follow.
    EXPECT_EQ(PixelAt(argb, 0, 0), (std::array<uint8_t, 4>{4, 1, 2, 3}));
}

TEST(ImageBlit, FloatImagesAreRefused)
{
    // The capture has to exist before BlitImage so that the refusal message is recorded.
    ConsoleCapture console;
    float argb[4] = {1, 1, 1, 1};
    Image destination(1, 1, kTexFormatRGBA32);
    // The row size is 16 bytes, four floats for the single pixel.
    destination.BlitImage(ImageReference(1, 1, 16, kTexFormatARGBFloat, argb));
    EXPECT_TRUE(console.Contains("Float blitting is not supported in the standalone player"));
    // The destination stays zeroed, so the refused blit wrote nothing.
    EXPECT_EQ(PixelAt(destination, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(ImageBlit, ReformatReplacesTheBuffer)
{
    Image image = MakeGradient();
    // Reformat converts the existing pixels rather than clearing them. Pixel (2, 1) keeps red 2 *
    // 60 = 120 and green 1 * 60 = 60, and each row becomes 4 * 3 = 12 bytes.
    image.Reformat(4, 4, kTexFormatRGB24);
    EXPECT_EQ(image.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(image.GetRowBytes(), 12);
    EXPECT_EQ(PixelAt(image, 2, 1)[0], 120);
    EXPECT_EQ(PixelAt(image, 2, 1)[1], 60);
}

TEST(ImageBlit, ClipClampsToTheImage)
{
    Image image = MakeGradient();
    // A width of 5 from x = 2 runs past the 4-wide image and is clamped to 4 - 2 = 2, while a
    // height of 2 from y = 1 fits. The view keeps the parent's 16-byte row step and starts at the
    // parent's pixel (2, 1).
    const ImageReference clipped = image.Clip(2, 1, 5, 2);
    EXPECT_EQ(clipped.GetWidth(), 2);
    EXPECT_EQ(clipped.GetHeight(), 2);
    EXPECT_EQ(clipped.GetRowBytes(), 16);
    EXPECT_EQ(PixelAt(clipped, 0, 0), PixelAt(image, 2, 1));
    // A default Image has no pixels, so clipping it yields a view with null data.
    EXPECT_EQ(Image().Clip(0, 0, 1, 1).GetImageData(), nullptr);
}

TEST(ImageBlit, PadImageEdgesRepeatsTheLastColumnAndRow)
{
    Image image(4, 4, kTexFormatAlpha8);
    image.GetRowPtr(0)[0] = 1;
    image.GetRowPtr(0)[1] = 2;
    image.GetRowPtr(1)[0] = 3;
    image.GetRowPtr(1)[1] = 4;
    // Only the top-left 2 x 2 corner holds data. Padding to 2, 2 repeats column 1 rightwards and
    // row 1 downwards, so every pixel beyond the corner takes 4 from pixel (1, 1).
    PadImageEdges(image, 2, 2);
    const uint8_t expected[4][4] = {{1, 2, 2, 2}, {3, 4, 4, 4}, {3, 4, 4, 4}, {3, 4, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.GetRowPtr(y)[x], expected[y][x]) << x << "," << y;
}

TEST(ImageBlit, PadCompressedImageCopiesBlockRows)
{
    // A 4 x 8 DXT1 level (two block rows of one block) into an 8 x 8 one.
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> destination(32, 0xEE);
    // A DXT1 block covers 4 x 4 pixels in 8 bytes. The 4-wide source therefore has one-block
    // (8-byte) rows and the 8-wide destination two-block (16-byte) rows. Destination bytes 0-7
    // take the first source row, bytes 8-15 become zero, and bytes 16-23 take the second source
    // row.
    PadCompressedImage(kTexFormatDXT1, source.data(), 4, 8, destination.data(), 8, 8, true);
    EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + 8),
              std::vector<uint8_t>(source.begin(), source.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(destination.begin() + 8, destination.begin() + 16), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(std::vector<uint8_t>(destination.begin() + 16, destination.begin() + 24),
              std::vector<uint8_t>(source.begin() + 8, source.end()));
}

// PVRTC levels are twiddled, and its blocks are not those of the block
// formats: nothing is copied (reading them as 16-byte rows read past the
// source), and the destination is only zero-filled.
TEST(ImageBlit, PadCompressedImageOnlyZeroFillsPVRTC)
{
    // 8 x 8 pixels at 4 bits each are 8 * 8 / 2 = 32 bytes, and 16 x 16 pixels are 128 bytes.
    const std::vector<uint8_t> source(32, 0x5A);   // 8 x 8 at 4 bits per pixel
    std::vector<uint8_t> destination(128, 0xEE);   // 16 x 16
    PadCompressedImage(kTexFormatPVRTCRGBA4, source.data(), 8, 8, destination.data(), 16, 16, true);
    EXPECT_EQ(destination, std::vector<uint8_t>(128, 0));
    std::vector<uint8_t> untouched(128, 0xEE);
    // 16 x 8 at 2 bits per pixel is 32 bytes and 32 x 16 is 128. With the final argument false,
    // not even zeroing happens, so every 0xEE byte survives.
    PadCompressedImage(kTexFormatPVRTCRGB2, source.data(), 16, 8, untouched.data(), 32, 16, false);
    EXPECT_EQ(untouched, std::vector<uint8_t>(128, 0xEE));
}

TEST(ImageBlit, CreateMipMapsAveragesEachLevel)
{
    // 2 x 2 Alpha8 then its 1 x 1 level.
    uint8_t chain[5] = {0, 100, 100, 200, 0xEE};
    // The chain holds the 2 x 2 base level in 4 bytes, followed by room for its 1 x 1 level. The
    // average of 0, 100, 100 and 200 is 400 / 4 = 100.
    CreateMipMaps(chain, 2, 2, 1, kTexFormatAlpha8);
    EXPECT_EQ(chain[4], 100);
}

// ---- Pixel access ----

TEST(ImagePixels, BlockReadsEachLayout)
{
    uint8_t argb[4] = {51, 102, 153, 204};
    ColorRGBAf color;
    // The same four bytes are read as three layouts, each byte becoming byte / 255. As ARGB32, 51
    // is alpha 0.2 and 102, 153, 204 give 0.4, 0.6, 0.8. Alpha8 takes the first byte as alpha
    // under white, and RGB24 takes the first three bytes with alpha 1.
    ASSERT_TRUE(GetImagePixelBlock(argb, 1, 1, kTexFormatARGB32, 0, 0, 1, 1, &color));
    EXPECT_EQ(color, ColorRGBAf(0.4f, 0.6f, 0.8f, 0.2f));
    ASSERT_TRUE(GetImagePixelBlock(argb, 1, 1, kTexFormatAlpha8, 0, 0, 1, 1, &color));
    EXPECT_EQ(color, ColorRGBAf(1, 1, 1, 0.2f));
    ASSERT_TRUE(GetImagePixelBlock(argb, 1, 1, kTexFormatRGB24, 0, 0, 1, 1, &color));
    EXPECT_EQ(color, ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
}

TEST(ImagePixels, BlockReadFailures)
{
    uint8_t pixels[64] = {};
    ColorRGBAf colors[4];
    struct Case {
        const char* name;
        int format, x, y, width, height;
        const char* message;
    } cases[] = {
        {"empty block", kTexFormatRGBA32, 0, 0, 0, 1, "Width and height must be positive"},
        {"later check wins", kTexFormatRGBA32, -1, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {"past the right", kTexFormatRGBA32, 3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {"past the top", kTexFormatRGBA32, 0, 3, 1, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {"RGB565", kTexFormatRGB565, 0, 0, 1, 1,
         "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps one case's message from satisfying the next case's
        // check.
        ConsoleCapture console;
        EXPECT_FALSE(GetImagePixelBlock(pixels, 4, 4, c.format, c.x, c.y, c.width, c.height, colors)) << c.name;
        EXPECT_TRUE(console.Contains(c.message)) << c.name << ": " << console.Text();
    }
}

TEST(ImagePixels, DXTReadDecodesTheCoveringBlocksOfAnyWidth)
{
    // A 6 x 4 DXT1 image: two blocks in its row, (6 + 3) / 4. Block 0 is
    // solid red, block 1 solid blue.
    const uint8_t blocks[16] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    ColorRGBAf colors[2];
    // The one-row read runs from x = 3, in block 0, to x = 4, in block 1, so a single call has to
    // decode both blocks that cover it.
    ASSERT_TRUE(GetImagePixelBlock(blocks, 6, 4, kTexFormatDXT1, 3, 3, 2, 1, colors));
    EXPECT_EQ(colors[0], ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(colors[1], ColorRGBAf(0, 0, 1, 1));
}

TEST(ImagePixels, BlockWriteConvertsAndChecks)
{
    uint8_t pixels[16] = {};
    const ColorRGBAf color(1.2f, 0.5f, 0.0f, -1.0f);
    // The colour is out of range on purpose. In a 2 x 2 RGBA32 image, pixel (1, 1) starts at byte
    // (1 * 2 + 1) * 4 = 12. There, 1.2 clamps to 255, 0.5 becomes 128, and both 0.0 and -1.0 give
    // 0.
    ASSERT_TRUE(SetImagePixelBlock(pixels, 2, 2, kTexFormatRGBA32, 1, 1, 1, 1, &color, 1));
    EXPECT_EQ(pixels[12], 255);
    EXPECT_EQ(pixels[13], 128);
    EXPECT_EQ(pixels[14], 0);
    EXPECT_EQ(pixels[15], 0);

    // Fifteen colours are one short of the 4 x 4 = 16 the first case needs. The other cases pass a
    // count of 1.
    std::vector<ColorRGBAf> fifteen(15, color);
    struct Case {
        const char* name;
        int format, x, width, height;
        size_t count;
        const char* message;
    } cases[] = {
        {"too few colours", kTexFormatRGBA32, 0, 4, 4, 15, "Array size must be at least width*height"},
        {"compressed", kTexFormatDXT5, 0, 1, 1, 1,
         "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {"outside", kTexFormatRGBA32, 2, 1, 1, 1, "Texture rectangle is out of bounds"},
        {"empty", kTexFormatRGBA32, 0, 0, 1, 1, "Width and height must be positive"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        uint8_t scratch[64] = {};
        EXPECT_FALSE(SetImagePixelBlock(scratch, 2, 2, c.format, c.x, 0, c.width, c.height, fifteen.data(), c.count))
            << c.name;
        EXPECT_TRUE(console.Contains(c.message)) << c.name;
    }
}

TEST(ImagePixels, SinglePixelWrapsOrClamps)
{
    Image image(8, 1, kTexFormatAlpha8);
    // Mode 0 wraps, so x = -1 lands on 8 - 1 = 7. Alpha8 stores only alpha, and 1.0 is stored as
    // 255.
    SetImagePixel(image, -1, 0, 0, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(image.GetRowPtr(0)[7], 255);
    // Mode 1 clamps, so x = -1 lands on 0, where alpha 0.5 is stored as 128.
    SetImagePixel(image, -1, 0, 1, ColorRGBAf(0, 0, 0, 0.5f));
    EXPECT_EQ(image.GetRowPtr(0)[0], 128);
    // -9 wraps into 0..7 as -9 + 16 = 7. A size of 0 gives 0, and in clamp mode 12 is held at 8 -
    // 1 = 7.
    EXPECT_EQ(WrapImageIndex(-9, 8, 0), 7);
    EXPECT_EQ(WrapImageIndex(5, 0, 0), 0);
    EXPECT_EQ(WrapImageIndex(12, 8, 1), 7);
}

// ---- PNG ----

TEST(ImagePNG, RGB24WritesRGBWithTheLastRowFirst)
{
    Image image(3, 2, kTexFormatRGB24);
    for (int i = 0; i < 18; ++i)
        image.GetImageData()[i] = static_cast<uint8_t>(i * 10);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeImageToPNG(image, bytes));
    Testing::DecodedPng png;
    std::string error;
    ASSERT_TRUE(Testing::DecodePng(bytes, png, error)) << error;
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.channels, 3);
    const std::vector<uint8_t> top(image.GetRowPtr(1), image.GetRowPtr(1) + 9);
    const std::vector<uint8_t> bottom(image.GetRowPtr(0), image.GetRowPtr(0) + 9);
    // The first decoded row equals image row 1, so the encoder writes the image's last row first.
    EXPECT_EQ(std::vector<uint8_t>(png.pixels.begin(), png.pixels.begin() + 9), top);
    EXPECT_EQ(std::vector<uint8_t>(png.pixels.begin() + 9, png.pixels.end()), bottom);
}

TEST(ImagePNG, ARGB32WritesRGBA)
{
    Image image(1, 1, kTexFormatARGB32);
    const uint8_t argb[4] = {40, 10, 20, 30};
    std::memcpy(image.GetImageData(), argb, 4);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeImageToPNG(image, bytes));
    Testing::DecodedPng png;
    std::string error;
    ASSERT_TRUE(Testing::DecodePng(bytes, png, error)) << error;
    EXPECT_EQ(png.channels, 4);
    // Bytes 40, 10, 20, 30 come out as RGBA 10, 20, 30, 40: the leading alpha moves to the end and
    // all four channels are kept.
    EXPECT_EQ(png.pixels, (std::vector<uint8_t>{10, 20, 30, 40}));
}

TEST(ImagePNG, EmptyImageAndUnwritablePathFail)
{
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(EncodeImageToPNG(Image(), bytes));
    // A failed encode leaves the output vector as it was, empty here.
    EXPECT_TRUE(bytes.empty());
    Testing::TemporaryDirectory directory;
    const Image image = MakeGradient();
    // Saving below a subdirectory that does not exist fails. The same image then saves into the
    // existing directory and decodes back with its width of 4.
    EXPECT_FALSE(SaveImageToPNGFile(image, directory.Path() + "/missing/out.png"));
    const std::string path = directory.Path() + "/out.png";
    ASSERT_TRUE(SaveImageToPNGFile(image, path));
    Testing::DecodedPng png;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(path, png, error)) << error;
    EXPECT_EQ(png.width, 4);
}
