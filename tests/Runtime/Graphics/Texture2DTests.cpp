/*
 * Checks Texture2D, Cubemap and LightmapSettings against a RecordingGfxDevice: the tests search
 * its recorded call strings for the sizes, IDs and counts each upload sends. A ConsoleCapture
 * collects the messages printed when something is refused. Each fixture installs a fresh device
 * and saves the graphics caps in SetUp, and TearDown destroys the device before restoring the
 * caps, so a test may change maxTextureSize or hasRenderToCubemap freely. The Texture2D tests
 * cover size and format checks, padded uploads of sizes that are not powers of two, pixel access,
 * the pending-upload queue, and reading stored textures whose fields and image bytes disagree.
 */
#include "Runtime/Graphics/Texture2D.h"
#include "Support/TestPaths.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Color.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/StoredTexturePatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Velto;
using Velto::Testing::ConsoleCapture;
using Velto::Testing::ScopedObject;
using Velto::Testing::StoredTextureField;

namespace {

// Shared fixture for the three suites below; the empty subclasses only give each suite its own
// name.
class TextureClassTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The object model must be ready before any ScopedObject is created in a test.
        Testing::InitializeObjectModelForTests();
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        // Kept as a raw pointer while SetGfxDevice takes ownership, so tests can read and clear
        // the recorded calls.
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        // Saved after the device is installed, so TearDown puts back the caps as the device set
        // them, undoing any test that edits them.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        // Restored after the device is gone so the next test starts from the same caps.
        GetGraphicsCaps() = m_SavedCaps;
    }

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};

class Texture2DTest : public TextureClassTest {};
class CubemapTest : public TextureClassTest {};
class LightmapSettingsTest : public TextureClassTest {};

} // namespace

// ---- Texture2D ----

TEST_F(Texture2DTest, InitTextureChecksSizeAndFormat)
{
    // Each case gives the size and format to try, whether InitTexture should accept it, and the
    // message expected on refusal.
    struct Case {
        int width, height, format;
        bool ok;
        const char* message;
    } cases[] = {
        {0, 0, kTexFormatRGBA32, true, nullptr},
        {10000, 1, kTexFormatRGBA32, true, nullptr},
        {10001, 1, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {-1, 1, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {1, -1, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {4, 4, 21, false, "TextureFormat is invalid!"},
    };
    // A fresh texture and capture per case keep one case's messages from satisfying another case's
    // check.
    for (const Case& c : cases) {
        ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
        ConsoleCapture console;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, 0, 1), c.ok) << c.width << "x" << c.height;
        if (c.message != nullptr) {
            EXPECT_TRUE(console.Contains(c.message)) << c.width;
        }
    }
    // A 0 x 0 texture is accepted and counts no bytes in its complete image size, yet HasImageData
    // stays true.
    ScopedObject<Texture2D> empty = ScopedObject<Texture2D>::Create();
    ASSERT_TRUE(empty->InitTexture(0, 0, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(empty->GetCompleteImageSize(), 0);
    EXPECT_TRUE(empty->HasImageData());   // the spare pixel only
}

TEST_F(Texture2DTest, NonPowerOfTwoUploadsAStretchedAndAPaddedCopy)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    // 100 x 60 is padded to 128 x 64 on the device; the mip count of 7 matches halving the larger
    // data side down to 1: 100, 50, 25, 12, 6, 3, 1.
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, kTextureInitMipMap, 1));
    EXPECT_EQ(texture->GetMipMapCount(), 7);
    // Texel sizes come from the padded 128 x 64, not from 100 x 60.
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 128);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 64);
    // Cleared so only the uploads made by this call are counted.
    m_Device->ClearCalls();
    texture->UploadToDevice(false);
    const std::vector<std::string> uploads = m_Device->CallsNamed("UploadTexture2D");
    ASSERT_EQ(uploads.size(), 2u);
    // The first upload goes to the main texture ID and the second to the unscaled ID, and both are
    // sent at the padded 128 x 64 size.
    EXPECT_NE(uploads[0].find(std::to_string(texture->GetTextureID()) + ", 2, "), std::string::npos) << uploads[0];
    EXPECT_NE(uploads[0].find(", 128, 64, 4, 8, true, 0, 0)"), std::string::npos) << uploads[0];
    EXPECT_NE(uploads[1].find(std::to_string(texture->GetUnscaledTextureID()) + ", 2, "), std::string::npos);
    // The two copies need distinct device IDs, or the second upload would land on the first.
    EXPECT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_NE(uploads[1].find(", 128, 64, 4, 8, true, 0, 0)"), std::string::npos) << uploads[1];
}

TEST_F(Texture2DTest, UnreadableTextureDropsItsDataAfterUpload)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // With readability off, the first upload is the last use of the CPU copy, so UploadToDevice
    // frees it.
    texture->SetIsReadable(false);
    texture->UploadToDevice(false);
    EXPECT_FALSE(texture->HasImageData());
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    ConsoleCapture console;
    ColorRGBAf color;
    // Reads then fail with a message instead of reading image data that is gone.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, &color));
    EXPECT_TRUE(console.Contains("is not readable, the texture memory can not be accessed from scripts"));
    // A second upload finds nothing to send and reports it instead of uploading.
    texture->UploadToDevice(false);
    EXPECT_TRUE(console.Contains("No Texture memory available to upload"));
}

TEST_F(Texture2DTest, PixelAccess)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    // 4 x 4 with mipmaps gives levels 0, 1 and 2, which are 4, 2 and 1 texels wide, so level 3
    // does not exist.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipMap, 1));
    const std::vector<ColorRGBAf> red(16, ColorRGBAf(1, 0, 0, 1));
    ASSERT_TRUE(texture->SetPixels(0, 0, 4, 4, red.data(), red.size(), 0));
    // The rebuild fills the smaller levels from level 0, which is what lets level 2 read back red.
    texture->RebuildMipMap();
    ColorRGBAf color;
    ASSERT_TRUE(texture->GetPixels(0, 0, 1, 1, 2, &color));
    EXPECT_EQ(color, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(texture->GetPixels(0, 0, 0, 5, 9, &color));   // empty block: nothing to do

    ConsoleCapture console;
    // Level 3 is one past the last level of the 4, 2, 1 chain.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, &color));
    EXPECT_TRUE(console.Contains("Invalid mip level"));
    // The first argument is the image index; with one image, only 0 is valid.
    EXPECT_FALSE(texture->SetPixel(1, 0, 0, color));
    EXPECT_TRUE(console.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
    // The x of -1 lies outside the 4 columns and wraps to -1 + 4 = 3.
    ASSERT_TRUE(texture->SetPixel(0, -1, 0, ColorRGBAf(0, 0, 1, 1)));   // repeat: column 3
    ASSERT_TRUE(texture->GetPixels(3, 0, 1, 1, 0, &color));
    EXPECT_EQ(color, ColorRGBAf(0, 0, 1, 1));

    ScopedObject<Texture2D> compressed = ScopedObject<Texture2D>::Create();
    // DXT1 is compressed, so both mip rebuilding and per-pixel writes are refused for it.
    ASSERT_TRUE(compressed->InitTexture(4, 4, kTexFormatDXT1, kTextureInitMipMap, 1));
    compressed->RebuildMipMap();
    EXPECT_TRUE(console.Contains("Rebuilding mipmaps of compressed textures is not supported"));
    EXPECT_FALSE(compressed->SetPixel(0, 0, 0, color));
    EXPECT_TRUE(console.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
}

TEST_F(Texture2DTest, PendingUploadsGoOnceAndSkipActivation)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // AfterDataRead puts the texture on the queue of pending uploads.
    texture->AfterDataRead();
    m_Device->ClearCalls();
    // Draining the queue sends exactly one upload, counted from the clear just above.
    UploadPendingTextures();
    EXPECT_EQ(m_Device->CountCalls("UploadTexture2D"), 1);
    // Activation after the queued upload has gone sends nothing more; the count is cumulative, so
    // staying at 1 means no new upload.
    texture->ActivateAfterLoad(2);
    UploadPendingTextures();
    EXPECT_EQ(m_Device->CountCalls("UploadTexture2D"), 1);
    // A texture destroyed while queued leaves the queue.
    ScopedObject<Texture2D> doomed = ScopedObject<Texture2D>::Create();
    ASSERT_TRUE(doomed->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    doomed->AfterDataRead();
    // Destroying the queued texture takes it off the queue; the count staying at 1 shows the drain
    // sent nothing for it.
    doomed.Destroy();
    UploadPendingTextures();
    EXPECT_EQ(m_Device->CountCalls("UploadTexture2D"), 1);
}

TEST_F(Texture2DTest, ReloadReuploadsExceptSkipped)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    texture->UploadToDevice(false);
    m_Device->ClearCalls();
    // A reload deletes the device texture and uploads it again.
    texture->ReloadToGfxDevice();
    EXPECT_EQ(m_Device->CountCalls("DeleteTexture"), 1);
    EXPECT_EQ(m_Device->CountCalls("UploadTexture2D"), 1);
    // With skip reload set, the next reload sends no upload; the calls are not cleared in between,
    // so the count stays at 1.
    texture->SetSkipReload(true);
    texture->ReloadToGfxDevice();
    EXPECT_EQ(m_Device->CountCalls("UploadTexture2D"), 1);
}

// A PVRTC texture whose sizes are not powers of two cannot be decoded, and
// its padded copy is not made of block rows: the upload sends both copies
// without reading past the 72 bytes of its image (the address sanitizer saw
// the padding read 144).
TEST_F(Texture2DTest, ANonPowerOfTwoPVRTCTextureUploadsWithinItsImage)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    texture->SetName("Odd");
    ASSERT_TRUE(texture->InitTexture(12, 12, kTexFormatPVRTCRGBA4, 0, 1));
    ASSERT_EQ(texture->GetCompleteImageSize(), 72);
    ConsoleCapture console;
    m_Device->ClearCalls();
    texture->UploadToDevice(false);
    // Both the main and the unscaled copy are still sent even though decompression fails.
    EXPECT_EQ(m_Device->CountCalls("UploadTexture2D"), 2);
    EXPECT_TRUE(console.Contains("Texture 'Odd' of format 33 could not be decompressed"));
}

TEST_F(Texture2DTest, ExtractImageStretchesOrPads)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    // Three RGB24 texels at 3 bytes each make 9 bytes, with red values 10, 20 and 30.
    ASSERT_TRUE(texture->InitTexture(3, 1, kTexFormatRGB24, 0, 1));
    const uint8_t pixels[9] = {10, 0, 0, 20, 0, 0, 30, 0, 0};
    std::memcpy(texture->GetImageData(), pixels, 9);
    Image padded(4, 2, kTexFormatRGBA32);
    // With false the 4 x 2 RGBA32 destination is filled by repeating edge texels, as the checks
    // below show.
    ASSERT_TRUE(texture->ExtractImage(&padded, false, 0));
    // Offset 12 in row 0 is the red byte of texel 3 (3 x 4 bytes per RGBA32 texel), and padding
    // repeats column 2's 30 there.
    EXPECT_EQ(padded.GetRowPtr(0)[12], 30);   // column 3 repeats column 2
    // Offset 4 of row 1 is texel 1's red byte, copied from row 0's 20 because the source has only
    // one row.
    EXPECT_EQ(padded.GetRowPtr(1)[4], 20);    // row 1 repeats row 0
}

// The stored bytes of a 4 x 4 RGBA32 texture named "Damaged" with a mip
// chain (4 x 4, 2 x 2, 1 x 1: 84 bytes).
std::vector<uint8_t> StoredDamagedTexture()
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    texture->SetName("Damaged");
    // 84 bytes is 4 x 4 x 4 + 2 x 2 x 4 + 1 x 1 x 4 = 64 + 16 + 4.
    EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipMap, 1));
    // Writes the texture's fields into bytes that the test then patches field by field.
    return Testing::WriteFields(*texture.Get());
}

TEST_F(Texture2DTest, ReadingRefusesImageDataThatItsFieldsDoNotDescribe)
{
    // Sets the upper bound of the size range that the refusals report as 1..256.
    GetGraphicsCaps().maxTextureSize = 256;
    // One stored field to overwrite and the value to write there.
    struct Patch {
        StoredTextureField field;
        int32_t value;
    };
    struct Case {
        const char* name;
        std::vector<Patch> patches;
        const char* reason;   // null: read as stored
    };
    // Expected sizes follow from the fields: 64 x 64 with mips at 4 bytes a texel is 4 x (4096 +
    // 1024 + 256 + 64 + 16 + 4 + 1) = 21844, the RGB24 chain of 4 x 4 is 3 x 21 = 63, and one
    // RGBA32 level of 4 x 4 is 64.
    const Case cases[] = {
        {"as written", {}, nullptr},
        {"64 x 64 over 4 x 4 (the damaged bundle)", {{StoredTextureField::Width, 64}, {StoredTextureField::Height, 64}},
         "its image size 84 is not the 21844 bytes of 64 x 64 in format 4 with mipmaps"},
        {"height 0", {{StoredTextureField::Height, 0}}, "its size 4 x 0 is outside 1..256"},
        {"negative width", {{StoredTextureField::Width, -4}}, "its size -4 x 4 is outside 1..256"},
        {"wider than the device takes", {{StoredTextureField::Width, 257}}, "its size 257 x 4 is outside 1..256"},
        {"an invalid format", {{StoredTextureField::Format, 21}}, "its format 21 is not a texture format"},
        {"another format of the same size", {{StoredTextureField::Format, kTexFormatARGB32}}, nullptr},
        {"a format of another size", {{StoredTextureField::Format, kTexFormatRGB24}},
         "its image size 84 is not the 63 bytes of 4 x 4 in format 3 with mipmaps"},
        {"no mip chain", {{StoredTextureField::MipMap, 0}},
         "its image size 84 is not the 64 bytes of 4 x 4 in format 4"},
        {"a size that the data also lacks", {{StoredTextureField::CompleteImageSize, 80}},
         "its image size 80 is not the 84 bytes"},
        {"no images", {{StoredTextureField::ImageCount, 0}}, "its image count 0 is below 1"},
        {"two images in the bytes of one", {{StoredTextureField::ImageCount, 2}},
         "its image data holds 84 bytes, not the 168 of 2 images of 84 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from freshly written bytes so patches never add up across cases.
        std::vector<uint8_t> bytes = StoredDamagedTexture();
        for (const Patch& patch : c.patches)
            ASSERT_TRUE(Testing::PatchStoredTextureField(bytes, "Damaged", patch.field, patch.value));
        ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
        ConsoleCapture console;
        // ReadFields succeeds even when the texture is refused; the refusal shows only in the
        // console and in the texture having no image.
        EXPECT_TRUE(Testing::ReadFields(*texture.Get(), bytes));
        if (c.reason == nullptr) {
            EXPECT_TRUE(texture->HasImageData());
            EXPECT_EQ(texture->GetCompleteImageSize(), 84);
            // Accepted cases must keep the full 84 bytes and print no refusal.
            EXPECT_FALSE(console.Contains("is refused"));
            continue;
        }
        EXPECT_TRUE(console.Contains(std::string("Texture 'Damaged' is refused: ") + c.reason)) << console.Text();
        // Searches for a second refusal after the first, so each damaged texture must report
        // exactly one.
        EXPECT_EQ(console.Text().find("is refused", console.Text().find("is refused") + 1), std::string::npos)
            << "one error";
        EXPECT_FALSE(texture->HasImageData());
        EXPECT_EQ(texture->GetCompleteImageSize(), 0);
        // Nothing reads the missing image: each use reports it instead.
        m_Device->ClearCalls();
        texture->UploadToDevice(false);
        EXPECT_EQ(m_Device->CountCalls("UploadTexture2D"), 0);
        Image destination(8, 8, kTexFormatRGBA32);
        EXPECT_FALSE(texture->ExtractImage(&destination, true, 0));
        ColorRGBAf color;
        EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, &color));
        EXPECT_FALSE(texture->SetPixel(0, 0, 0, color));
    }
}

// A texture stored without an image (as made, before InitTexture) reads
// without one, and without a refusal: there is nothing damaged.
TEST_F(Texture2DTest, ATextureStoredWithoutAnImageReadsWithoutOne)
{
    ScopedObject<Texture2D> empty = ScopedObject<Texture2D>::Create();
    // Written straight after creation, before InitTexture, so the stored texture has no image at
    // all.
    const std::vector<uint8_t> bytes = Testing::WriteFields(*empty.Get());
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    ConsoleCapture console;
    EXPECT_TRUE(Testing::ReadFields(*texture.Get(), bytes));
    EXPECT_FALSE(texture->HasImageData());
    // Not even a warning: an absent image is not treated as damage.
    EXPECT_EQ(console.Text(), "");
}

TEST_F(Texture2DTest, TheLoadableSizeIsTheDevicesWithinTenThousand)
{
    // The loadable size is the smaller of the device's maxTextureSize and 10000: 2048 stays 2048,
    // and 16384 becomes 10000.
    GetGraphicsCaps().maxTextureSize = 2048;
    EXPECT_EQ(GetMaxLoadableTextureSize(), 2048);
    GetGraphicsCaps().maxTextureSize = 16384;
    EXPECT_EQ(GetMaxLoadableTextureSize(), 10000);
    // Without a device the caps are ignored and 10000 is used, even though they say 2048.
    DestroyGfxDevice();
    GetGraphicsCaps().maxTextureSize = 2048;
    EXPECT_EQ(GetMaxLoadableTextureSize(), 10000) << "tools read without a device";
}

// The texture fuzzer's seeds are textures the reader takes whole, one of
// each kind of upload: power-of-two and not, with and without mip chain,
// uncompressed and in each decoded family.
TEST_F(Texture2DTest, FuzzerSeedsAreValidTextures)
{
    // Every seed must fit under this size to be read whole.
    GetGraphicsCaps().maxTextureSize = 2048;
    int seeds = 0;
    // Reads each file of the corpus directory as raw bytes and checks that it loads with its
    // image.
    for (const auto& entry : std::filesystem::directory_iterator(VELTO_TEXTURE_CORPUS_DIR)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
        ConsoleCapture console;
        EXPECT_TRUE(Testing::ReadFields(*texture.Get(), bytes));
        EXPECT_TRUE(texture->HasImageData()) << console.Text();
        ++seeds;
    }
    // At least nine seeds must be read, so an empty or misplaced corpus directory fails instead of
    // passing with no checks.
    EXPECT_GE(seeds, 9);
}

// ---- Cubemap ----

TEST_F(CubemapTest, InitTextureNeedsSquarePowerOfTwoFaces)
{
    ScopedObject<Cubemap> cubemap = ScopedObject<Cubemap>::Create();
    ConsoleCapture console;
    // Non-square faces are refused first; the 48 x 48 case is square and then fails the
    // power-of-two check.
    EXPECT_FALSE(cubemap->InitTexture(64, 32, kTexFormatRGBA32));
    EXPECT_TRUE(console.Contains("Cubemap faces must be square"));
    EXPECT_FALSE(cubemap->InitTexture(48, 48, kTexFormatRGBA32));
    EXPECT_TRUE(console.Contains("Texture has non-power of two size"));
    ASSERT_TRUE(cubemap->InitTexture(8, 8, kTexFormatRGBA32));
    // A valid cubemap holds six images, one per face.
    EXPECT_EQ(cubemap->GetImageCount(), 6);
    EXPECT_EQ(cubemap->GetDimension(), kTexDimCUBE);
}

TEST_F(CubemapTest, UploadsSixFacesOrRefuses)
{
    // Turned on for this test only; TearDown restores the saved caps.
    GetGraphicsCaps().hasRenderToCubemap = true;
    ScopedObject<Cubemap> cubemap = ScopedObject<Cubemap>::Create();
    ASSERT_TRUE(cubemap->InitTexture(8, 8, kTexFormatRGBA32));
    m_Device->ClearCalls();
    cubemap->UploadToDevice(false);
    ASSERT_EQ(m_Device->CountCalls("UploadTextureCube"), 1);
    // 256 is the byte size of one 8 x 8 face at 4 bytes a texel.
    EXPECT_NE(m_Device->CallsNamed("UploadTextureCube")[0].find(", 256, 8, 4, 1, false)"), std::string::npos);
    // After the upload the wrap mode reads 1, the value the settings tests send for kTexWrapClamp.
    EXPECT_EQ(cubemap->GetWrapMode(), 1);

    // Five faces (made through the 2D path) are refused after the message.
    ScopedObject<Cubemap> broken = ScopedObject<Cubemap>::Create();
    // Calls the 2D InitTexture with an image count of 5, making a cubemap that the cube upload
    // must refuse.
    ASSERT_TRUE(broken->Texture2D::InitTexture(8, 8, kTexFormatRGBA32, 0, 5));
    ConsoleCapture console;
    broken->UploadToDevice(false);
    // The message quotes the failed condition; the faces are square, so the count of 5 is what
    // fails.
    EXPECT_TRUE(console.Contains("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"));
    // Still 1 from the first upload, so the broken cubemap sent nothing.
    EXPECT_EQ(m_Device->CountCalls("UploadTextureCube"), 1);
}

// ---- Lightmap settings ----

TEST_F(LightmapSettingsTest, AppendStopsAtTheLimit)
{
    ScopedObject<LightmapSettings> settings = ScopedObject<LightmapSettings>::Create();
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    // 250 empty entries leave room for 4 more under the 254 limit.
    settings->SetLightmaps(std::vector<LightmapData>(250));
    LightmapData entry;
    entry.m_Lightmap = texture.Get();
    // Ten entries, each pointing at the same texture.
    const std::vector<LightmapData> added(10, entry);
    {
        ConsoleCapture console;
        settings->AppendLightmaps(added);
        EXPECT_TRUE(console.Contains("Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. "
                                     "Appending only 4 lightmaps."))
            << console.Text();
    }
    // All 10 entries are appended, giving 260, but only the first 4 keep their texture.
    ASSERT_EQ(settings->GetLightmaps().size(), 260u);
    // Index 253 is the last within the limit and holds the texture; 254 and up give (0, 0), and so
    // does 260, which is past the end.
    EXPECT_EQ(settings->GetLightmapTextureIDs(253), std::make_pair(texture->GetTextureID(), 0));
    EXPECT_EQ(settings->GetLightmapTextureIDs(254), std::make_pair(0, 0));
    EXPECT_EQ(settings->GetLightmapTextureIDs(260), std::make_pair(0, 0));
    {
        // Already past the limit: none are copied.
        ConsoleCapture console;
        // At 260 entries no room is left, so all ten are added without their textures.
        settings->AppendLightmaps(added);
        EXPECT_TRUE(console.Contains("Appending only 0 lightmaps.")) << console.Text();
    }
    // Entries are still appended: 260 + 10 = 270.
    ASSERT_EQ(settings->GetLightmaps().size(), 270u);
    EXPECT_EQ(settings->GetLightmapTextureIDs(265), std::make_pair(0, 0));
}

TEST_F(LightmapSettingsTest, AppendWithinTheLimitIsSilent)
{
    ScopedObject<LightmapSettings> settings = ScopedObject<LightmapSettings>::Create();
    ConsoleCapture console;
    // Exactly 254 entries fit the limit, so nothing is reported.
    settings->AppendLightmaps(std::vector<LightmapData>(254));
    EXPECT_TRUE(console.Reports().empty());
    EXPECT_EQ(settings->GetLightmaps().size(), 254u);
}

TEST_F(LightmapSettingsTest, LevelSwitchFunctionsCountAndAppend)
{
    ScopedObject<LightmapSettings> current = ScopedObject<LightmapSettings>::Create();
    ScopedObject<LightmapSettings> loaded = ScopedObject<LightmapSettings>::Create();
    loaded->SetLightmaps(std::vector<LightmapData>(3));
    // Counts the loaded level's three entries, then appends them to the empty current settings.
    EXPECT_EQ(GetLightmapCount(*loaded.Get()), 3);
    AppendLevelLightmaps(*current.Get(), *loaded.Get());
    EXPECT_EQ(current->GetLightmaps().size(), 3u);
}
