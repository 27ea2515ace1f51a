/*
 * Checks how the ES 1.1 device turns texture data into GL textures. Most cases upload a small
 * texture through UploadAndDraw, draw it point sampled over the whole target and read it back
 * through Texel. ChooseUploadFormat is checked directly for each format. DXT formats are expected
 * to go through the software decoder with a warning, while ETC1 is uploaded as it is and compared
 * against DecompressTextureFormat. Other tests cover mip skipping, sub-rectangle updates, a
 * refused cube dimension, and readback into images and screen pixels, with ConsoleCapture scopes
 * that either require silence or look for one exact report.
 */
#include "Runtime/GfxDevice/GlesTextureFormats.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"

#include "Es11DeviceFixture.h"
#include "Support/ConsoleCapture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Velto;

namespace {

// Texture width and height in texels for most tests; UploadAndDraw and Texel both default to it.
constexpr int kTexels = 4;

class TextureUploadGLES : public Testing::Es11DeviceFixture {
protected:
    // Uploads a 4 x 4 texture (one level) and draws it over the whole target,
    // point sampled: texel (x, y) covers pixels 4x..4x+3, 4y..4y+3.
    void UploadAndDraw(int format, const std::vector<uint8_t>& data, int mipCount = 1, int mipSkip = 0,
        int size = kTexels)
    {
        // Each call starts from the plain states and a transparent black clear, so nothing from an
        // earlier case can show through the new quad.
        SetPlainStates();
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        const int id = m_Device->CreateTextureID();
        // The texture stays bound to unit 0 after this call, and SubRectanglesReplaceTexels relies
        // on that to find its ID.
        m_Device->UploadTexture2D(id, kTexDim2D, data.data(), size, size, format, mipCount, true, mipSkip, 0);
        // Point filtering with clamping makes every pixel equal to one texel, so the expected
        // colours need no blending allowance beyond a small tolerance.
        m_Device->SetTextureParams(id, kTexDim2D, kTexFilterPoint, kTexWrapClamp, 1, false);
        // A white quad colour leaves texel colours unchanged, so Alpha8 reads back as white
        // carrying the texel's alpha.
        DrawQuad(ColorRGBAf(1, 1, 1, 1));
    }

    static Testing::Pixel Texel(int x, int y, int texels = kTexels)
    {
        // The cell is kSize / texels pixels wide, and adding cell / 2 samples its centre, away
        // from the edges between texels.
        const int cell = kSize / texels;
        return ReadPixel(x * cell + cell / 2, y * cell + cell / 2);
    }
};

TEST_F(TextureUploadGLES, UncompressedFormatsUploadAndReadBack)
{
    // Each case gives the source bytes of one texel and the RGBA expected back. For ARGB4444 the
    // word 0xF0A5 holds alpha F, red 0, green A and blue 5; multiplying each nibble by 17 gives
    // 255, 0, 170 and 85. RGB565's word 0xF800 sets only the five red bits, which gives 255.
    // ARGB32 moves its leading alpha byte to the end.
    const struct {
        const char* name;
        int format;
        std::vector<uint8_t> texel;   // one texel, repeated
        Testing::Pixel expected;
    } cases[] = {
        {"Alpha8", kTexFormatAlpha8, {128}, {255, 255, 255, 128}},
        {"ARGB4444", kTexFormatARGB4444, {0xA5, 0xF0}, {0, 170, 85, 255}},   // word 0xF0A5
        {"RGB24", kTexFormatRGB24, {255, 128, 0}, {255, 128, 0, 255}},
        {"RGBA32", kTexFormatRGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"ARGB32", kTexFormatARGB32, {40, 10, 20, 30}, {10, 20, 30, 40}},
        {"RGB565", kTexFormatRGB565, {0x00, 0xF8}, {255, 0, 0, 255}},
        {"RGB24Alt", kTexFormatRGB24Alt, {255, 128, 0}, {255, 128, 0, 255}},
        {"Alpha16", kTexFormatAlpha16, {0x00, 0x80}, {255, 255, 255, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data;
        // Repeats the texel 16 times, which makes exactly the one 4 x 4 level that UploadAndDraw
        // uploads.
        for (int i = 0; i < kTexels * kTexels; ++i)
            data.insert(data.end(), c.texel.begin(), c.texel.end());
        Testing::ConsoleCapture capture;
        UploadAndDraw(c.format, data);
        // A tolerance of 4 per channel absorbs rounding when packed 4444 and 565 values are
        // widened back to 8 bits.
        ExpectNear(Texel(1, 2), c.expected, 4);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Any console report fails an uncompressed upload.
        EXPECT_TRUE(capture.Reports().empty());
    }
}

TEST_F(TextureUploadGLES, ChosenUploadFormats)
{
    // Maps each source format to the format GL receives and whether the CPU decompresses first.
    // DXT, PVRTC and ATC all decompress to RGBA32, while ETC1 and RGB565 go up as they are.
    const struct {
        int format;
        int upload;
        bool decompress;
    } cases[] = {
        {kTexFormatARGB32, kTexFormatRGBA32, false},
        {kTexFormatAlpha16, kTexFormatAlpha8, false},
        {kTexFormatRGB24Alt, kTexFormatRGB24, false},
        {kTexFormatARGBFloat, kTexFormatRGBA32, false},
        {kTexFormatRGB565, kTexFormatRGB565, false},
        {kTexFormatDXT1, kTexFormatRGBA32, true},
        {kTexFormatDXT5, kTexFormatRGBA32, true},
        {kTexFormatETC1RGB, kTexFormatETC1RGB, false},
        {kTexFormatPVRTCRGBA4, kTexFormatRGBA32, true},
        {kTexFormatATCRGB, kTexFormatRGBA32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Testing::ConsoleCapture capture;
        const TextureUploadFormat upload = ChooseUploadFormat(c.format);
        EXPECT_EQ(upload.format, c.upload);
        EXPECT_EQ(upload.decompress, c.decompress);
    }
}

// A 4 x 4 block whose top two rows take colour 0 (red) and bottom two colour
// 1 (blue), in rows of increasing v.
std::vector<uint8_t> RedBlueColorBlock()
{
    return {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};
}

TEST_F(TextureUploadGLES, S3TCGoesThroughTheSoftwareDecoder)
{
    // Eight bytes of 0x88 give sixteen 4-bit alphas of 8, which read back as 8 x 17 = 136.
    std::vector<uint8_t> dxt3(8, 0x88);   // every alpha 8 of 15
    const std::vector<uint8_t> color = RedBlueColorBlock();
    dxt3.insert(dxt3.end(), color.begin(), color.end());
    std::vector<uint8_t> dxt5 = {200, 0, 0, 0, 0, 0, 0, 0};   // every alpha index 0: alpha 200
    dxt5.insert(dxt5.end(), color.begin(), color.end());
    const struct {
        const char* name;
        int format;
        std::vector<uint8_t> block;
        int alpha;
    } cases[] = {
        {"DXT1", kTexFormatDXT1, color, 255},
        {"DXT3", kTexFormatDXT3, dxt3, 136},
        {"DXT5", kTexFormatDXT5, dxt5, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test only holds on a device without DXT support, so the assert stops the case rather
        // than testing a hardware path.
        ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[c.format]);
        Testing::ConsoleCapture capture;
        UploadAndDraw(c.format, c.block);
        EXPECT_TRUE(capture.Contains("WARNING: DXT texture format is not supported, decompressing texture\n"));
        // Rows 0 and 1 come from colour 0 and rows 2 and 3 from colour 1, so sampling both end
        // columns checks each half.
        ExpectNear(Texel(0, 0), {255, 0, 0, c.alpha}, 4);
        ExpectNear(Texel(3, 1), {255, 0, 0, c.alpha}, 4);
        ExpectNear(Texel(0, 2), {0, 0, 255, c.alpha}, 4);
        ExpectNear(Texel(3, 3), {0, 0, 255, c.alpha}, 4);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextureUploadGLES, ETC1IsTakenAsItIsAndMatchesTheSoftwareDecoder)
{
    // ETC1 must be reported as supported; otherwise the upload would take the decompressing path
    // instead of the one tested.
    ASSERT_TRUE(GetGraphicsCaps().supportsTextureFormat[kTexFormatETC1RGB]);
    const std::vector<uint8_t> block = {0x88, 0x44, 0xC2, 0x52, 0x1B, 0xE4, 0x27, 0x72};
    Testing::ConsoleCapture capture;
    UploadAndDraw(kTexFormatETC1RGB, block);
    EXPECT_FALSE(capture.Contains("WARNING"));
    uint8_t decoded[kTexels * kTexels * 4] = {};
    // Decodes the same block in software into 16 RGBA texels, and each rendered texel must match
    // its decoded texel within 2.
    ASSERT_TRUE(DecompressTextureFormat(kTexFormatETC1RGB, 4, 4, block.data(), 4, 4, decoded));
    for (int y = 0; y < kTexels; ++y) {
        for (int x = 0; x < kTexels; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint8_t* expected = decoded + (y * kTexels + x) * 4;
            // Alpha is expected to be 255, since the block carries RGB only.
            ExpectNear(Texel(x, y), {expected[0], expected[1], expected[2], 255}, 2);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureUploadGLES, MipSkipMakesTheSecondLevelTheFirst)
{
    // 4 x 4 red, 2 x 2 green, 1 x 1 blue.
    std::vector<uint8_t> data;
    // Levels are packed back to back: 16 red texels, then 4 green, then 1 blue, 84 bytes in all.
    const uint8_t levels[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int level = 0, size = 4; level < 3; ++level, size /= 2) {
        for (int i = 0; i < size * size; ++i)
            data.insert(data.end(), levels[level], levels[level] + 4);
    }
    // With mipCount 3 and mipSkip 1, the 4 x 4 red level is dropped and the 2 x 2 green level
    // becomes level 0, filling the quad.
    UploadAndDraw(kTexFormatRGBA32, data, 3, 1);
    ExpectNear(Texel(1, 1), {0, 255, 0, 255});
}

TEST_F(TextureUploadGLES, SubRectanglesReplaceTexels)
{
    std::vector<uint8_t> data(kTexels * kTexels * 4, 0);
    for (size_t i = 3; i < data.size(); i += 4)
        data[i] = 255;
    UploadAndDraw(kTexFormatRGBA32, data);
    // Takes the texture that UploadAndDraw left bound on unit 0.
    const int id = m_Device->GetUnitState(0).textureID;
    const std::vector<uint8_t> white(2 * 2 * 4, 255);
    // Writes a 2 x 2 white block; the readbacks show that texel (3, 3) changed and texel (0, 0)
    // did not.
    m_Device->UploadTextureSubData2D(id, white.data(), 0, 2, 2, 2, 2, kTexFormatRGBA32);
    // Redraws without a clear; the quad covers the whole target, so every pixel is replaced by the
    // updated texture.
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    ExpectNear(Texel(0, 0), {0, 0, 0, 255});
    ExpectNear(Texel(3, 3), {255, 255, 255, 255});
}

TEST_F(TextureUploadGLES, AnotherDimensionIsRefused)
{
    Testing::ConsoleCapture capture;
    const std::vector<uint8_t> data(64, 255);
    // Calls the GLES upload function directly with the cube dimension and expects exactly one
    // report, naming that dimension.
    UploadTexture2DGLES(m_Device->CreateTextureID(), kTexDimCUBE, data.data(), 4, 4, kTexFormatRGBA32, 1, true, 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("Incorrect texture dimension! (dimension = 4)"), std::string::npos);
}

TEST_F(TextureUploadGLES, ReadbackIntoImages)
{
    // Clear colour (1, 0.5, 0, 1) gives red 255 and green 127.5, which the final check accepts as
    // 128 within 1.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 0.5f, 0, 1), 1.0f, 0);
    const struct {
        int format;
        bool read;
    } cases[] = {
        {kTexFormatRGBA32, true},
        {kTexFormatRGB24, true},
        {kTexFormatARGB32, true},
        {kTexFormatARGB4444, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // ARGB4444 is the one listed format ReadbackImage refuses, so its image is skipped.
        Image image(4, 4, c.format);
        EXPECT_EQ(m_Device->ReadbackImage(image, 0, 0, 4, 4, 0, 0), c.read);
        if (!c.read)
            continue;
        const uint8_t* pixel = image.GetImageData();
        // ARGB32 stores alpha first, so its red byte is at index 1 rather than 0.
        const int red = c.format == kTexFormatARGB32 ? pixel[1] : pixel[0];
        EXPECT_EQ(red, 255);
    }
    std::vector<uint8_t> rgba(16 * 16 * 4);
    EXPECT_TRUE(m_Device->CaptureScreenPixels(0, 0, 16, 16, rgba.data()));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_NEAR(rgba[1], 128, 1);
}

} // namespace
