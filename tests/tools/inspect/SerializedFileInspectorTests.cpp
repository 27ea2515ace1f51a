/*
 * Tests for the serialized-file inspector. Files are written with the engine's writer and
 * sometimes patched byte by byte. InspectSerializedFile then turns them into text, and the tests
 * look for expected substrings in it. The fixture sets up the object model and a temporary
 * directory for each test. One test drives DescribeObjectFields directly with a type tree and
 * hand-made bytes, to show how the field walk stops on a bad count.
 */
#include "SerializedFileInspector.h"

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Runtime/Serialize/TransferTestClasses.h"
#include "Support/StoredTexturePatch.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::TestSerializable;

class SerializedFileInspectorTests : public testing::Test {
protected:
    // The object model must be initialised before any ScopedObject is created in the test body.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
    // Each test gets its own temporary directory, and file paths are built from it with operator/.
    Testing::TemporaryDirectory m_Directory;
};

TEST_F(SerializedFileInspectorTests, PrintsEveryFieldOfAWrittenFile)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    ScopedObject<TestSerializable> other = ScopedObject<TestSerializable>::Create();
    object->SetName("inspected");
    object->m_Enabled = true;
    object->m_Count = -5;
    object->m_Values = {4, 5};
    object->m_Bytes = {1, 2, 3};
    object->m_Names = {{7, "seven"}};
    // other is written as path ID 2 of the same file, so this pointer must print as "file 0, path
    // 2".
    object->m_Plain = other.Get();
    object->m_Blob = {9, 9};
    const std::string path = m_Directory / "inspected.assets";
    // The order of this list fixes the path IDs: object gets 1 and other gets 2.
    ASSERT_TRUE(WriteSerializedFile(path, {object.Get(), other.Get()}));

    std::string text;
    std::string error;
    ASSERT_TRUE(InspectSerializedFile(path, text, error)) << error;
    // These are substrings, not whole lines. Some span several nested lines, such as array element
    // [1] or the pair's first and second fields.
    const char* const expected[] = {
        "version 9, file size",
        "engine version \"3.4.2f2\", target platform 9, type trees no",
        "Objects: 2",
        "path ID 1: TestSerializable (191)",
        "External files: 0",
        "  m_Name (string) = \"inspected\"\n",
        "  m_Enabled (bool) = true\n",
        "  m_Count (SInt32) = -5\n",
        "      [1] (int) = 5\n",
        "    Array (Array) = 3 bytes: 01 02 03\n",
        "        first (int) = 7\n        second (string) = \"seven\"\n",
        "  m_Plain (PPtr<Object>) = file 0, path 2\n",
        "  m_Blob (TypelessData) = 2 bytes: 09 09\n",
    };
    for (const char* line : expected)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
    // A "(the" note appears when the walk and an object's bytes disagree, as in "(the bytes end
    // here)", so its absence shows every object was read to its exact end.
    EXPECT_EQ(text.find("(the"), std::string::npos) << "every object's bytes are used exactly";
}

TEST_F(SerializedFileInspectorTests, RefusedAndMissingFilesGiveOneLine)
{
    std::string text;
    std::string error;
    EXPECT_FALSE(InspectSerializedFile(m_Directory / "absent", text, error));
    EXPECT_EQ(error, "no such file: " + m_Directory / "absent");

    // Nineteen zero bytes are one short of the header, so the inspector must refuse the file with
    // a single-line error.
    const std::vector<uint8_t> bytes(19, 0);
    const std::string path = m_Directory / "short";
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    EXPECT_FALSE(InspectSerializedFile(path, text, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find("fewer than the 20-byte header"), std::string::npos) << error;
}

// A texture whose fields do not describe its image bytes is flagged with the
// error the player logs when it refuses it; a sound one is not.
TEST_F(SerializedFileInspectorTests, FlagsATextureThePlayerRefuses)
{
    ScopedObject<Texture2D> sound = ScopedObject<Texture2D>::Create();
    sound->SetName("Sound");
    ASSERT_TRUE(sound->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipMap, 1));
    ScopedObject<Texture2D> damaged = ScopedObject<Texture2D>::Create();
    damaged->SetName("Checker");
    // This texture is RGB24 without mipmaps, so its image holds 4 x 4 x 3 = 48 bytes.
    ASSERT_TRUE(damaged->InitTexture(4, 4, kTexFormatRGB24, 0, 1));
    const std::string path = m_Directory / "textures.assets";
    ASSERT_TRUE(WriteSerializedFile(path, {sound.Get(), damaged.Get()}));
    std::string file;
    ASSERT_TRUE(ReadFileToString(file, path));
    std::vector<uint8_t> bytes(file.begin(), file.end());
    // Only the stored width and height change. The file now claims 2048 x 2048 x 3 = 12582912
    // bytes, while the image data is still 48 bytes.
    ASSERT_TRUE(Testing::PatchStoredTextureField(bytes, "Checker", Testing::StoredTextureField::Width, 2048));
    ASSERT_TRUE(Testing::PatchStoredTextureField(bytes, "Checker", Testing::StoredTextureField::Height, 2048));
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));

    std::string text;
    std::string error;
    ASSERT_TRUE(InspectSerializedFile(path, text, error)) << error;
    const size_t checker = text.find("m_Name (string) = \"Checker\"");
    ASSERT_NE(checker, std::string::npos) << text;
    EXPECT_NE(text.find("  m_Width (int) = 2048\n", checker), std::string::npos) << text;
    const char* const flag = "  (refused when loaded: Texture 'Checker' is refused: its image size 48 is not the "
                             "12582912 bytes of 2048 x 2048 in format 3; it is left without data)\n";
    EXPECT_NE(text.find(flag, checker), std::string::npos) << text;
    // The flag begins with two spaces, so its "(refused" sits at offset + 2. Any earlier match,
    // such as one under the sound texture written first, would fail this check.
    EXPECT_EQ(text.find("(refused"), text.find(flag) + 2) << "the sound texture is not flagged";
}

TEST_F(SerializedFileInspectorTests, CountsThatDoNotFitStopTheWalk)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    TypeTreeNode root;
    // The tree's first field is m_Name, so the first four bytes are read as that string's length.
    GenerateTypeTree(*object.Get(), root);
    // "m_Name" claims a billion characters in 8 bytes.
    const std::vector<uint8_t> bytes = {0x00, 0xCA, 0x9A, 0x3B, 'a', 'b', 'c', 'd'};
    const std::string text = DescribeObjectFields(root, bytes, 0);
    // The length, 1000000000, is larger than the four bytes left after it, so the walk must report
    // the count and then stop with the end-of-bytes note.
    EXPECT_NE(text.find("count 1000000000 does not fit in the bytes left"), std::string::npos) << text;
    EXPECT_NE(text.find("(the bytes end here)"), std::string::npos) << text;
}

} // namespace
} // namespace Velto
