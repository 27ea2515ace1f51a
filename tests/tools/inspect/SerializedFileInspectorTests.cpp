#include "SerializedFileInspector.h"

#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Runtime/Serialize/TransferTestClasses.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::TestSerializable;

class SerializedFileInspectorTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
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
    object->m_Plain = other.Get();
    object->m_Blob = {9, 9};
    const std::string path = m_Directory / "inspected.assets";
    ASSERT_TRUE(WriteSerializedFile(path, {object.Get(), other.Get()}));

    std::string text;
    std::string error;
    ASSERT_TRUE(InspectSerializedFile(path, text, error)) << error;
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
    EXPECT_EQ(text.find("(the"), std::string::npos) << "every object's bytes are used exactly";
}

TEST_F(SerializedFileInspectorTests, RefusedAndMissingFilesGiveOneLine)
{
    std::string text;
    std::string error;
    EXPECT_FALSE(InspectSerializedFile(m_Directory / "absent", text, error));
    EXPECT_EQ(error, "no such file: " + m_Directory / "absent");

    const std::vector<uint8_t> bytes(19, 0);
    const std::string path = m_Directory / "short";
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    EXPECT_FALSE(InspectSerializedFile(path, text, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find("fewer than the 20-byte header"), std::string::npos) << error;
}

TEST_F(SerializedFileInspectorTests, CountsThatDoNotFitStopTheWalk)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);
    // "m_Name" claims a billion characters in 8 bytes.
    const std::vector<uint8_t> bytes = {0x00, 0xCA, 0x9A, 0x3B, 'a', 'b', 'c', 'd'};
    const std::string text = DescribeObjectFields(root, bytes, 0);
    EXPECT_NE(text.find("count 1000000000 does not fit in the bytes left"), std::string::npos) << text;
    EXPECT_NE(text.find("(the bytes end here)"), std::string::npos) << text;
}

} // namespace
} // namespace Velto
