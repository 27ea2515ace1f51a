/*
 * Exercises the GLES 2.0 texture code against a live context: it checks the upload format chosen
 * for each source format, the sizes of compressed levels, 2D, sub-image and cube uploads, reading
 * the framebuffer into an Image, software decompression compared with the context's own decoder,
 * and the Texture2D and builtin-texture paths. Every fixture derives from GlesTextureTest, which
 * supplies NewTexture, m_Device and m_Reader, and results are checked by reading textures back as
 * RGBA bytes. Tests steer the code paths by writing to the shared GetGraphicsCaps, for example to
 * turn a format's support on or off before an upload.
 */
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Support/ConsoleCapture.h"
#include "Support/GlesTextureTestSupport.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

using namespace Velto;
using Velto::Testing::ConsoleCapture;
using Velto::Testing::GlesTextureTest;

namespace {

// Keeps only the low 8 bits of each mt19937 output, so a given seed always yields the same bytes
// and a failing case can be replayed from its seed alone.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Builds width * height RGBA pixels of 4 bytes each, so 2 x 2 gives 16 bytes; a zero or negative
// size gives an empty vector.
std::vector<uint8_t> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    return pixels;
}

// A 4 x 4 RGBA32 mip chain: red, then 2 x 2 green, then 1 x 1 blue.
std::vector<uint8_t> RedGreenBlueChain()
{
    // Levels are laid out largest first with no padding, 64 + 16 + 4 = 84 bytes, which is the
    // order the upload expects for a mip count of 3.
    std::vector<uint8_t> chain = Solid(4, 4, 255, 0, 0, 255);
    const std::vector<uint8_t> green = Solid(2, 2, 0, 255, 0, 255);
    const std::vector<uint8_t> blue = Solid(1, 1, 0, 0, 255, 255);
    chain.insert(chain.end(), green.begin(), green.end());
    chain.insert(chain.end(), blue.begin(), blue.end());
    return chain;
}

class TextureUploadGLES20 : public GlesTextureTest {};
class TextureDecompressGL : public GlesTextureTest {};

class Texture2DGL : public GlesTextureTest {
protected:
    // The object model must be ready before the base SetUp runs so that Texture2D objects can be
    // created; CubemapTest shares this order through the alias.
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        GlesTextureTest::SetUp();
    }
};
using CubemapTest = Texture2DGL;

} // namespace

// ---- Format choice ----

TEST_F(TextureUploadGLES20, ChoosesTheFormatTheDeviceReceives)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Turning PVRTC support off forces that case onto the decompression path that prints a
    // warning.
    caps.supportsTextureFormat[kTexFormatPVRTCRGBA4] = false;
    // format is the source format; upload, compressed and decompress are what ChooseUploadFormat
    // must report for it.
    struct Case {
        int format;
        int upload;
        bool compressed;
        bool decompress;
        const char* message;   // null: none printed
    } cases[] = {
        {kTexFormatARGB32, kTexFormatRGBA32, false, false, nullptr},
        {kTexFormatAlpha16, kTexFormatAlpha8, false, false, nullptr},
        {kTexFormatRGB24Alt, kTexFormatRGB24, false, false, nullptr},
        {kTexFormatARGBFloat, kTexFormatRGBA32, false, false, nullptr},
        {kTexFormatRGBA32, kTexFormatRGBA32, false, false, nullptr},
        {kTexFormatPVRTCRGBA4, kTexFormatRGBA32, false, true,
         "WARNING: PVRTC texture format is not supported, decompressing texture"},
        {kTexFormatATCRGB, kTexFormatRGBA32, false, true,
         "WARNING: ATC texture format is not supported, decompressing texture"},
        {kTexFormatTiled13, kTexFormatRGBA32, false, true, nullptr},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a warning from one format cannot satisfy or fail the
        // check for the next; where message is null, no WARNING may appear at all, so Tiled13 must
        // decompress silently.
        ConsoleCapture console;
        const TextureUploadFormat upload = ChooseUploadFormat(c.format);
        EXPECT_EQ(upload.format, c.upload) << c.format;
        EXPECT_EQ(upload.compressed, c.compressed) << c.format;
        EXPECT_EQ(upload.decompress, c.decompress) << c.format;
        if (c.message != nullptr)
            EXPECT_TRUE(console.Contains(c.message)) << c.format;
        else
            EXPECT_EQ(console.Text().find("WARNING"), std::string::npos) << c.format;
    }
    // Once the device claims DXT1, the format is sent compressed and unchanged instead of being
    // decompressed.
    caps.supportsTextureFormat[kTexFormatDXT1] = true;
    EXPECT_TRUE(ChooseUploadFormat(kTexFormatDXT1).compressed);
    EXPECT_EQ(ChooseUploadFormat(kTexFormatDXT1).format, kTexFormatDXT1);
}

TEST_F(TextureUploadGLES20, CompressedLevelSizes)
{
    // DXT1 at 5 x 5 rounds up to 2 x 2 blocks of 8 bytes = 32, a 1 x 1 DXT5 still takes one
    // 16-byte block, and ETC1 at 6 x 6 also needs 2 x 2 blocks = 32. Both PVRTC cases expect 32
    // even though 8 x 8 at 2 bits per pixel would be 16. Uncompressed RGBA32 reports size 0.
    struct Case {
        int format, width, height, size;
    } cases[] = {
        {kTexFormatPVRTCRGB2, 8, 8, 32},
        {kTexFormatPVRTCRGBA4, 4, 4, 32},
        {kTexFormatDXT1, 5, 5, 32},
        {kTexFormatDXT5, 1, 1, 16},
        {kTexFormatETC1RGB, 6, 6, 32},
        {kTexFormatRGBA32, 4, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCompressedImageSizeGLES20(c.format, c.width, c.height).size, c.size) << c.format;
    EXPECT_EQ(GetCompressedImageSizeGLES20(kTexFormatDXT1, 4, 4).internalFormat, 0x83F0);
}

// ---- 2D uploads ----

TEST_F(TextureUploadGLES20, UncompressedUploadReadsBackUnflipped)
{
    // Row 0 red, row 1 blue: row 0 stays the bottom row.
    std::vector<uint8_t> pixels = Solid(2, 1, 255, 0, 0, 255);
    const std::vector<uint8_t> blue = Solid(2, 1, 0, 0, 255, 255);
    pixels.insert(pixels.end(), blue.begin(), blue.end());
    const GLuint texture = NewTexture();
    // The upload must bind the texture exactly once, whatever it does afterwards.
    const int bindsBefore = m_Device->binds;
    UploadTexture2DGLES20(texture, kTexDim2D, pixels.data(), 2, 2, kTexFormatRGBA32, 1, true, 0);
    EXPECT_EQ(m_Device->binds, bindsBefore + 1);
    EXPECT_EQ(m_Reader->Read(texture, 2, 2), pixels);
}

TEST_F(TextureUploadGLES20, ARGB4444NibblesAreRotated)
{
    // 0xF0A5: A F, R 0, G A, B 5; sent as 0x0A5F.
    const uint8_t pixel[2] = {0xA5, 0xF0};
    const GLuint texture = NewTexture();
    // Each 4-bit value is widened to 8 bits as n * 17: R 0 becomes 0x00, G 0xA becomes 0xAA, B 5
    // becomes 0x55 and A 0xF becomes 0xFF.
    UploadTexture2DGLES20(texture, kTexDim2D, pixel, 1, 1, kTexFormatARGB4444, 1, true, 0);
    EXPECT_EQ(m_Reader->Read(texture, 1, 1), (std::vector<uint8_t>{0x00, 0xAA, 0x55, 0xFF}));
}

TEST_F(TextureUploadGLES20, ConvertedFormatsArriveAsTheFallback)
{
    // ARGB32 bytes are reordered to RGBA, so A 0x80 moves from the front to the back.
    const uint8_t argb[4] = {0x80, 10, 20, 30};
    const GLuint texture = NewTexture();
    UploadTexture2DGLES20(texture, kTexDim2D, argb, 1, 1, kTexFormatARGB32, 1, true, 0);
    EXPECT_EQ(m_Reader->Read(texture, 1, 1), (std::vector<uint8_t>{10, 20, 30, 0x80}));
    // Alpha16 is little-endian 0xC834; the Alpha8 fallback keeps the high byte 0xC8, read back as
    // the alpha channel.
    const uint8_t alpha16[2] = {0x34, 0xC8};
    const GLuint alphaTexture = NewTexture();
    UploadTexture2DGLES20(alphaTexture, kTexDim2D, alpha16, 1, 1, kTexFormatAlpha16, 1, true, 0);
    EXPECT_EQ(m_Reader->Read(alphaTexture, 1, 1)[3], 0xC8);
}

TEST_F(TextureUploadGLES20, MipSkipShiftsTheLevels)
{
    // 4 x 4 red, 2 x 2 green, 1 x 1 blue; skip 1: green is GL level 0.
    const std::vector<uint8_t> chain = RedGreenBlueChain();
    const std::vector<uint8_t> green = Solid(2, 2, 0, 255, 0, 255);
    const std::vector<uint8_t> blue = Solid(1, 1, 0, 0, 255, 255);
    const GLuint texture = NewTexture();
    // Mip count 3 with skip 1 drops the 4 x 4 red level, so green is uploaded as GL level 0 and
    // blue as level 1; the mipmap filter makes each read sample the level matching its size.
    UploadTexture2DGLES20(texture, kTexDim2D, chain.data(), 4, 4, kTexFormatRGBA32, 3, true, 1);
    EXPECT_EQ(m_Reader->Read(texture, 2, 2, GL_NEAREST_MIPMAP_NEAREST), green);
    EXPECT_EQ(m_Reader->Read(texture, 1, 1, GL_NEAREST_MIPMAP_NEAREST), blue);
}

TEST_F(TextureUploadGLES20, LevelsAboveTheMaximumSizeAreNotSent)
{
    // With a maximum size of 2, the 4 x 4 level is not uploaded while the smaller levels are.
    GetGraphicsCaps().maxTextureSize = 2;
    const std::vector<uint8_t> chain = RedGreenBlueChain();
    const GLuint texture = NewTexture();
    UploadTexture2DGLES20(texture, kTexDim2D, chain.data(), 4, 4, kTexFormatRGBA32, 3, true, 0);
    // Level 0 is missing: the texture is incomplete and samples black.
    EXPECT_EQ(m_Reader->Read(texture, 1, 1, GL_NEAREST_MIPMAP_NEAREST), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST_F(TextureUploadGLES20, WrongDimensionIsRefused)
{
    ConsoleCapture console;
    const uint8_t pixel[4] = {};
    // A 3D dimension is rejected before any upload, and the message includes the dimension number.
    UploadTexture2DGLES20(NewTexture(), kTexDim3D, pixel, 1, 1, kTexFormatRGBA32, 1, true, 0);
    EXPECT_TRUE(console.Contains("Incorrect texture dimension! (dimension = 3)"));
}

TEST_F(TextureUploadGLES20, SubImageReplacesARectangle)
{
    const std::vector<uint8_t> pixels = Solid(2, 2, 0, 0, 0, 255);
    const GLuint texture = NewTexture();
    UploadTexture2DGLES20(texture, kTexDim2D, pixels.data(), 2, 2, kTexFormatRGBA32, 1, true, 0);
    const uint8_t argb[4] = {255, 1, 2, 3};
    // Writes one ARGB32 pixel at (1, 1) of level 0, converting it to RGBA; in the 2 x 2 read-back
    // that is pixel 3, at byte offset 12.
    UploadTextureSubImage(texture, argb, 0, 1, 1, 1, 1, kTexFormatARGB32);
    const std::vector<uint8_t> read = m_Reader->Read(texture, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + 12, read.end()), (std::vector<uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    // Compressed data are refused rather than read as pixels.
    ConsoleCapture console;
    // Sub-image updates with a compressed format only log a message and do not touch the texture.
    UploadTextureSubImage(texture, argb, 0, 0, 0, 4, 4, kTexFormatDXT1);
    EXPECT_TRUE(console.Contains("are not supported"));
}

TEST_F(TextureUploadGLES20, CubeFacesGoInOrder)
{
    // Six 1 x 1 faces, face i has red = i * 40.
    std::vector<uint8_t> faces;
    // Faces are laid out one after another, 4 bytes each; the check below shows they must land on
    // GL faces in order from positive X.
    for (int face = 0; face < 6; ++face)
        faces.insert(faces.end(), {static_cast<uint8_t>(face * 40), 7, 9, 255});
    const GLuint texture = NewTexture();
    UploadTextureCubeGLES20(texture, faces.data(), 4, 1, kTexFormatRGBA32, 1);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (int face = 0; face < 6; ++face) {
        // The GL cube face enums are consecutive, so positive X + face selects face i; attaching
        // it to a framebuffer lets glReadPixels read that face directly.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, 0);
        uint8_t pixel[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], face * 40) << face;
    }
    glDeleteFramebuffers(1, &framebuffer);
}

// ---- Read-back ----

TEST_F(TextureUploadGLES20, ReadPixelsIntoImageAtAnOffset)
{
    // Clears a 2 x 2 target to opaque red, which is the source for every case below.
    m_Reader->BindTarget(2, 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    struct Case {
        int format;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {kTexFormatRGBA32, {255, 0, 0, 255}},
        {kTexFormatRGB24, {255, 0, 0}},
        {kTexFormatARGB32, {255, 255, 0, 0}},
        {kTexFormatAlpha8, {255}},
    };
    for (const Case& c : cases) {
        Image image(4, 4, c.format);
        // Copies the 2 x 2 region from (0, 0) to destination (1, 2) of a 4 x 4 image, so only x
        // 1..2 on rows 2..3 change. ARGB32 stores red as {255, 255, 0, 0} and Alpha8 keeps only
        // the alpha of 255.
        ASSERT_TRUE(ReadPixelsIntoImage(image, 0, 0, 2, 2, 1, 2)) << c.format;
        const int bytes = GetBytesPerPixel(c.format);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const std::vector<uint8_t> pixel(image.GetRowPtr(y) + x * bytes, image.GetRowPtr(y) + (x + 1) * bytes);
                const bool inside = x >= 1 && x < 3 && y >= 2;
                EXPECT_EQ(pixel, inside ? c.pixel : std::vector<uint8_t>(bytes, 0)) << c.format << " " << x << "," << y;
            }
        }
    }
    Image small(2, 2, kTexFormatRGBA32);
    // The same region at (1, 0) would run past a 2 x 2 image, so the call must fail; ARGB4444
    // destinations are refused outright.
    EXPECT_FALSE(ReadPixelsIntoImage(small, 0, 0, 2, 2, 1, 0));
    Image unsupported(2, 2, kTexFormatARGB4444);
    EXPECT_FALSE(ReadPixelsIntoImage(unsupported, 0, 0, 2, 2, 0, 0));
}

// ---- Software decompression against the context's own decoder ----

namespace {

struct NativeCase {
    const char* name;
    int format;
    const char* extension;
};

} // namespace

TEST_F(TextureDecompressGL, SoftwareDecodeEqualsTheNativeDecode)
{
    // Each format is checked at block-aligned and unaligned sizes, 6 x 6 and 2 x 2 among them,
    // with 48 seeds per size.
    const NativeCase cases[] = {
        {"ETC1", kTexFormatETC1RGB, "GL_OES_compressed_ETC1_RGB8_texture"},
        {"DXT1", kTexFormatDXT1, "GL_EXT_texture_compression_s3tc"},
        {"DXT3", kTexFormatDXT3, "GL_EXT_texture_compression_s3tc"},
        {"DXT5", kTexFormatDXT5, "GL_EXT_texture_compression_s3tc"},
    };
    const int sizes[][2] = {{4, 4}, {6, 6}, {2, 2}, {8, 4}};
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const NativeCase& c : cases) {
        // A format whose extension the context lacks is reported as a failure and skipped, because
        // there is no native decode to compare with.
        if (!caps.supportsTextureFormat[c.format]) {
            ADD_FAILURE() << c.extension << " is missing from the context";
            continue;
        }
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
            for (uint32_t seed = 1; seed <= 48; ++seed) {
                const std::vector<uint8_t> data =
                    RandomBytes(CalculateImageSize(size[0], size[1], c.format), seed * 977 + c.format);
                // Toggling support between the two uploads sends identical bytes once to the GL
                // decoder and once through software decompression; the flag is restored to true so
                // the next seed and size start on the native path again.
                caps.supportsTextureFormat[c.format] = true;
                const GLuint native = NewTexture();
                UploadTexture2DGLES20(native, kTexDim2D, data.data(), size[0], size[1], c.format, 1, true, 0);
                caps.supportsTextureFormat[c.format] = false;
                const GLuint software = NewTexture();
                UploadTexture2DGLES20(software, kTexDim2D, data.data(), size[0], size[1], c.format, 1, true, 0);
                caps.supportsTextureFormat[c.format] = true;
                ASSERT_EQ(m_Reader->Read(software, size[0], size[1]), m_Reader->Read(native, size[0], size[1]))
                    << "seed " << seed;
            }
        }
    }
}

TEST_F(TextureDecompressGL, PVRTCUploadsThroughSoftwareDecompression)
{
    // The test is only meaningful if the context lacks PVRTC, which forces the software path.
    ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatPVRTCRGBA4]);
    const std::vector<uint8_t> data = RandomBytes(CalculateImageSize(16, 8, kTexFormatPVRTCRGBA4), 5);
    std::vector<uint8_t> expected(16 * 8 * 4);
    // The reference is the software decoder's own 16 x 8 RGBA output; the upload must produce
    // exactly these bytes and print the warning.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTCRGBA4, 16, 8, data.data(), 16, 8, expected.data()));
    ConsoleCapture console;
    const GLuint texture = NewTexture();
    UploadTexture2DGLES20(texture, kTexDim2D, data.data(), 16, 8, kTexFormatPVRTCRGBA4, 1, true, 0);
    EXPECT_TRUE(console.Contains("WARNING: PVRTC texture format is not supported, decompressing texture"));
    EXPECT_EQ(m_Reader->Read(texture, 16, 8), expected);
}

TEST_F(TextureDecompressGL, FailedDecompressionUploadsMagentaWithOneError)
{
    // PVRTC of a size that is no power of two cannot be decoded.
    const std::vector<uint8_t> data(CalculateImageSizeWithMipMaps(12, 8, kTexFormatPVRTCRGB4), 0x5A);
    ConsoleCapture console;
    const GLuint texture = NewTexture();
    UploadTexture2DGLES20(texture, kTexDim2D, data.data(), 12, 8, kTexFormatPVRTCRGB4,
                          CalculateMipMapCount(12, 8, 1), true, 0);
    // A failed decode leaves the texture opaque magenta, 255, 0, 255, 255.
    EXPECT_EQ(m_Reader->Read(texture, 12, 8), Solid(12, 8, 255, 0, 255, 255));
    int errors = 0;
    // Exactly one error is expected for the whole mip chain, not one per level.
    for (const auto& report : console.Reports())
        errors += report.message.find("could not be decompressed") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

// ---- Texture2D on the context ----

TEST_F(Texture2DGL, NonPowerOfTwoTakesTheStretchedAndPaddedPath)
{
    // A 3 x 1 RGBA32 texture is not a power of two, so the upload creates two textures with
    // different IDs, both 4 wide.
    Testing::ScopedObject<Texture2D> texture = Testing::ScopedObject<Texture2D>::Create();
    ASSERT_TRUE(texture->InitTexture(3, 1, kTexFormatRGBA32, 0, 1));
    const uint8_t pixels[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    std::memcpy(texture->GetImageData(), pixels, sizeof(pixels));
    texture->UploadToDevice(false);
    ASSERT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
    // The padded copy repeats the last column.
    std::vector<uint8_t> padded(pixels, pixels + 12);
    padded.insert(padded.end(), {0, 0, 255, 255});
    EXPECT_EQ(m_Reader->Read(static_cast<GLuint>(texture->GetUnscaledTextureID()), 4, 1), padded);
    // The stretched copy runs from the first to the last pixel.
    const std::vector<uint8_t> stretched = m_Reader->Read(static_cast<GLuint>(texture->GetTextureID()), 4, 1);
    EXPECT_EQ(std::vector<uint8_t>(stretched.begin(), stretched.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Byte 14 is the blue channel of the last stretched pixel; the tolerance of 1 allows for
    // rounding from filtering.
    EXPECT_NEAR(stretched[14], 255, 1);
}

TEST_F(CubemapTest, BuiltinTexturesHaveTheirTexels)
{
    // These caps settings are applied before the builtins are created, so creation runs under
    // them.
    GetGraphicsCaps().hasRenderToCubemap = false;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlpha16] = false;
    CreateBuiltinTextures();
    Texture2D* white = GetBuiltinDefaultTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(m_Reader->Read(static_cast<GLuint>(white->GetTextureID()), 1, 1),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(white->GetImageData(), white->GetImageData() + 4),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    Texture2D* falloff = GetBuiltinAlpha64Texture();
    ASSERT_NE(falloff, nullptr);
    // The 64 x 64 falloff holds one byte per texel: the centre texel (32, 32), at 32 * 64 + 32 =
    // 2080, is 255, while the left-edge texel of that row is 0.
    EXPECT_EQ(falloff->GetImageData()[32 * 64 + 32], 255);
    EXPECT_EQ(falloff->GetImageData()[32 * 64 + 0], 0);
    EXPECT_EQ(falloff->GetWrapMode(), 1);
    Texture2D* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    // The attenuation texture falls from 255 at byte 0 to 0 at byte 1023.
    EXPECT_EQ(attenuation->GetImageData()[0], 255);
    EXPECT_EQ(attenuation->GetImageData()[1023], 0);
    EXPECT_NE(GetBuiltinBlackTextureID(), 0);
    EXPECT_NE(GetDefaultTextureIDForDimension(kTexDim2D), 0);
    // kTexDimAny maps to the 2D default, while cube and 3D return 0 under these caps.
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDimAny), GetDefaultTextureIDForDimension(kTexDim2D));
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDimCUBE), 0);
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim3D), 0);
    // The falloff is 1 at 0, 0 at 1.5 and 1 / 13.5 at 0.5.
    EXPECT_FLOAT_EQ(LightAttenuationFalloff(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightAttenuationFalloff(1.5f), 0.0f);
    EXPECT_NEAR(LightAttenuationFalloff(0.5f), 1.0f / 13.5f, 1e-6f);
}

