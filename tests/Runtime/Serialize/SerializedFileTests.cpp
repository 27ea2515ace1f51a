/*
 * Tests for reading and writing serialized files. Hand-built version 9 byte images are loaded
 * through a path-name persistent manager, and the writer's output is compared byte for byte with
 * those same images. The fixture gives each test a temporary directory and a manager, and it
 * deletes every loaded object it recorded in TearDown. Other tests corrupt single header or
 * metadata fields of a valid one-object file and expect opening to fail with exactly one logged
 * line. The rest cover version 8 and older layouts, which keep their metadata at the end, as well
 * as size mismatches and files that cannot be opened, all checked through ConsoleCapture.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileBytes.h"
#include "Support/TemporaryDirectory.h"
#include "TransferTestClasses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto {
namespace {

using Testing::ByteBuilder;
using Testing::FixtureObject;
using Testing::MakeVersion9File;
using Testing::ScopedObject;
using Testing::TestFixedSize;
using Testing::TestSerializable;

// Class ID written into the object table entries of every hand-made TestFixedSize object.
// WriterProducesTheHandMadeBytes passes only if the writer puts the same ID into the entries it
// builds.
constexpr int16_t kTestFixedSizeClass = 190;

// The 24 bytes of a TestFixedSize: m_Speed, m_Count, m_Target (file ID, path ID), m_Record (x, y).
std::vector<uint8_t> FixedSizeBytes(float speed, int32_t count, int32_t fileID, int32_t pathID, float x, float y)
{
    // Each of the six fields takes 4 little-endian bytes, so the object is 4 * 6 = 24 bytes. The
    // integers are cast to uint32_t so that negative values keep their two's-complement bit
    // pattern.
    ByteBuilder bytes;
    // The reference is the pair (file ID, path ID). As the tests below show, file ID 0 names the
    // file itself and file ID 1 names its first external reference.
    bytes.LEFloat(speed).LE32(static_cast<uint32_t>(count)).LE32(static_cast<uint32_t>(fileID));
    bytes.LE32(static_cast<uint32_t>(pathID)).LEFloat(x).LEFloat(y);
    return bytes.Get();
}

// Fixture for every test here. The manager and the list of loaded objects are per test, so
// instance IDs and loaded objects never cross from one test into the next.
class SerializedFileTests : public testing::Test {
protected:
    // Runs before every test, so the object model is ready before any object is created or read.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    // Writes bytes under the temporary directory and returns the full path. A failed write is only
    // EXPECTed, so the path is still returned and the test goes on.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Directory / name;
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
        return path;
    }

    // Loads (file, local ID) through the persistent manager; the object is destroyed with the test.
    template<class T>
    T* Load(const std::string& path, int32_t localID)
    {
        // The manager turns (path, local ID) into an instance ID, and PPtrToObject turns that into
        // an object, loading it from the file if needed. Only a non-null result is recorded for
        // deletion.
        Object* const object = PPtrToObject(m_Manager.InstanceIDForPathAndLocalID(path, localID));
        if (object != nullptr)
            m_Loaded.push_back(object);
        // The object is already recorded, so it is deleted even when it is not a T and the cast
        // returns null.
        return DynamicObjectCast<T>(object);
    }

    void TearDown() override
    {
        for (Object* object : m_Loaded)
            DeleteObjectInstance(object);
    }

    Testing::TemporaryDirectory m_Directory;
    PathNamePersistentManager m_Manager{2};
    // Objects loaded from files during the test, deleted in TearDown.
    std::vector<Object*> m_Loaded;
};

// Two objects in a.assets; the first refers to the second, the second to
// local ID 5 of b.assets.
std::vector<uint8_t> HandMadeTwoObjectFile(const std::string& externalPath)
{
    // The first object (local ID 1) refers to (0, 2): local ID 2 in this file. The second refers
    // to (1, 5): local ID 5 in the first external reference, externalPath.
    return MakeVersion9File({{1, kTestFixedSizeClass, FixedSizeBytes(1.5f, 7, 0, 2, 0.25f, -2.0f)},
                             {2, kTestFixedSizeClass, FixedSizeBytes(-3.0f, 9, 1, 5, 4.0f, 8.0f)}},
                            {externalPath});
}

TEST_F(SerializedFileTests, HandMadeFileLoadsThroughThePersistentManager)
{
    const std::string pathB = m_Directory / "b.assets";
    // pathB goes into the external table but is never written to disk.
    const std::string pathA = Write("a.assets", HandMadeTwoObjectFile(pathB));

    TestFixedSize* const first = Load<TestFixedSize>(pathA, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first->m_Speed, 1.5f);
    EXPECT_EQ(first->m_Count, 7);
    // The reference read as (0, 2) becomes the instance ID the manager hands out for (pathA, 2).
    // Asking the manager again for the same pair gives the same ID.
    EXPECT_EQ(first->m_Target.GetInstanceID(), m_Manager.InstanceIDForPathAndLocalID(pathA, 2));
    EXPECT_EQ(first->m_Record.x, 0.25f);
    EXPECT_EQ(first->m_Record.y, -2.0f);

    // Following the reference loads the second object.
    TestFixedSize* const second = DynamicObjectCast<TestFixedSize>(first->m_Target.Get());
    ASSERT_NE(second, nullptr);
    m_Loaded.push_back(second);
    EXPECT_EQ(second->m_Count, 9);
    // File ID 1 is turned into pathB through a.assets' external table.
    EXPECT_EQ(second->m_Target.GetInstanceID(), m_Manager.InstanceIDForPathAndLocalID(pathB, 5));
    // b.assets does not exist: the reference resolves to nothing.
    EXPECT_EQ(second->m_Target.Get(), nullptr);
}

TEST_F(SerializedFileTests, WriterProducesTheHandMadeBytes)
{
    const std::string pathA = m_Directory / "a.assets";
    const std::string pathB = m_Directory / "b.assets";
    // The same values as HandMadeTwoObjectFile. Here `other` stands for local ID 5 of b.assets, so
    // the reference from the second object serializes as (1, 5).
    ScopedObject<TestFixedSize> first = ScopedObject<TestFixedSize>::Create();
    ScopedObject<TestFixedSize> second = ScopedObject<TestFixedSize>::Create();
    ScopedObject<TestFixedSize> other = ScopedObject<TestFixedSize>::Create();
    first->m_Speed = 1.5f;
    first->m_Count = 7;
    first->m_Target = second.Get();
    first->m_Record = {0.25f, -2.0f};
    second->m_Speed = -3.0f;
    second->m_Count = 9;
    second->m_Target = other.Get();
    second->m_Record = {4.0f, 8.0f};

    SerializedFileWriter writer;
    // No local ID is given, so first and second take the next free IDs, 1 and 2, in the order they
    // are added.
    ASSERT_TRUE(writer.AddObject(pathA, *first.Get()));
    ASSERT_TRUE(writer.AddObject(pathA, *second.Get()));
    ASSERT_TRUE(writer.AddObject(pathB, *other.Get(), 5));
    std::vector<uint8_t> bytes;
    // Only pathA's objects are written. pathB becomes its first external reference because second
    // refers to an object added under pathB.
    ASSERT_TRUE(writer.BuildFile(pathA, bytes));
    EXPECT_EQ(bytes, HandMadeTwoObjectFile(pathB));

    // The same objects give the same bytes.
    std::vector<uint8_t> again;
    // Building the same path again must give identical bytes.
    ASSERT_TRUE(writer.BuildFile(pathA, again));
    EXPECT_EQ(again, bytes);
}

TEST_F(SerializedFileTests, WriterRefusesTakenLocalIDsAndObjectsAddedTwice)
{
    ScopedObject<TestFixedSize> first = ScopedObject<TestFixedSize>::Create();
    ScopedObject<TestFixedSize> second = ScopedObject<TestFixedSize>::Create();
    ScopedObject<TestFixedSize> third = ScopedObject<TestFixedSize>::Create();
    SerializedFileWriter writer;
    Testing::ConsoleCapture capture;
    // An explicit local ID 2 leaves 1 free for the next object added without an ID.
    ASSERT_TRUE(writer.AddObject("a", *first.Get(), 2));
    // An object already in the writer is refused even under another path.
    EXPECT_FALSE(writer.AddObject("b", *first.Get()));
    EXPECT_FALSE(writer.AddObject("a", *second.Get(), 2));
    EXPECT_FALSE(writer.AddObject("a", *second.Get(), -4));
    // The lowest free ID, 1, is given out. Then third skips the taken 2 and gets 3.
    ASSERT_TRUE(writer.AddObject("a", *second.Get()));
    ASSERT_TRUE(writer.AddObject("a", *third.Get()));
    EXPECT_EQ(writer.GetLocalID(*second.Get()), 1);
    EXPECT_EQ(writer.GetLocalID(*third.Get()), 3) << "the next free local ID";
    EXPECT_EQ(capture.Reports().size(), 3u);

    // The table is sorted by local ID whatever the order of adding.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.BuildFile("a", bytes));
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    ASSERT_EQ(file.GetObjectTable().size(), 3u);
    EXPECT_EQ(file.GetObjectTable()[0].pathID, 1);
    EXPECT_EQ(file.GetObjectTable()[1].pathID, 2);
    EXPECT_EQ(file.GetObjectTable()[2].pathID, 3);
    for (const SerializedFile::ObjectTableEntry& entry : file.GetObjectTable())
        EXPECT_EQ(entry.byteStart % 8, 0u) << "objects start 8-byte aligned";
    // A path with no objects in the writer cannot be built.
    EXPECT_FALSE(writer.BuildFile("never added", bytes));
}

TEST_F(SerializedFileTests, EveryKindOfFieldRoundTripsAcrossTwoFiles)
{
    const std::string pathA = m_Directory / "scene";
    const std::string pathB = m_Directory / "shared.assets";
    ScopedObject<TestSerializable> source = ScopedObject<TestSerializable>::Create();
    ScopedObject<TestFixedSize> local = ScopedObject<TestFixedSize>::Create();
    ScopedObject<TestFixedSize> shared = ScopedObject<TestFixedSize>::Create();
    ScopedObject<TestFixedSize> unsaved = ScopedObject<TestFixedSize>::Create();
    source->SetName("root");
    source->m_Enabled = true;
    source->m_Count = -12;
    source->m_Record = {1.0f, 2.0f};
    source->m_Values = {1, 2, 3};
    source->m_Bytes = {9, 8, 7, 6, 5};
    source->m_Names = {{1, "one"}, {2, "two"}};
    // SetInstanceID and pointer assignment are both expected to resolve to the same local object.
    source->m_Target.SetInstanceID(local->GetInstanceID());
    // `unsaved` is never added to the writer, so its reference has no file to name.
    source->m_Children = {PPtr<Object>(local.Get()), PPtr<Object>(shared.Get()), PPtr<Object>(unsaved.Get())};
    source->m_Plain = shared.Get();
    source->m_Weights = {{PPtr<Object>(local.Get()), 3}};
    source->m_Blob = {1, 2, 3, 4, 5, 6};
    shared->m_Count = 42;

    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(pathA, *source.Get()));
    ASSERT_TRUE(writer.AddObject(pathA, *local.Get()));
    ASSERT_TRUE(writer.AddObject(pathB, *shared.Get()));
    // WriteFiles writes every path that has objects, here pathA and pathB. Each path numbers its
    // own objects from 1 in the order they were added.
    ASSERT_TRUE(writer.WriteFiles());

    TestSerializable* const loaded = Load<TestSerializable>(pathA, 1);
    ASSERT_NE(loaded, nullptr);
    // With that numbering, local is (pathA, 2) and shared is (pathB, 1).
    const InstanceID localID = m_Manager.InstanceIDForPathAndLocalID(pathA, 2);
    const InstanceID sharedID = m_Manager.InstanceIDForPathAndLocalID(pathB, 1);
    EXPECT_STREQ(loaded->GetName(), "root");
    EXPECT_TRUE(loaded->m_Enabled);
    EXPECT_EQ(loaded->m_Count, -12);
    EXPECT_EQ(loaded->m_Record, source->m_Record);
    EXPECT_EQ(loaded->m_Values, source->m_Values);
    EXPECT_EQ(loaded->m_Bytes, source->m_Bytes);
    EXPECT_EQ(loaded->m_Names, source->m_Names);
    EXPECT_EQ(loaded->m_Target.GetInstanceID(), localID);
    ASSERT_EQ(loaded->m_Children.size(), 3u);
    EXPECT_EQ(loaded->m_Children[0].GetInstanceID(), localID);
    EXPECT_EQ(loaded->m_Children[1].GetInstanceID(), sharedID);
    // A reference to an object in no file is read back as instance ID 0.
    EXPECT_EQ(loaded->m_Children[2].GetInstanceID(), 0) << "an object in no file is written as no object";
    EXPECT_EQ(loaded->m_Plain.GetInstanceID(), sharedID);
    ASSERT_EQ(loaded->m_Weights.size(), 1u);
    EXPECT_EQ(loaded->m_Weights.begin()->first.GetInstanceID(), localID);
    EXPECT_EQ(loaded->m_Blob, source->m_Blob);

    TestFixedSize* const loadedShared = DynamicObjectCast<TestFixedSize>(loaded->m_Plain.Get());
    ASSERT_NE(loadedShared, nullptr);
    // Reached through m_Plain rather than Load, so it is recorded here for deletion.
    m_Loaded.push_back(loadedShared);
    EXPECT_EQ(loadedShared->m_Count, 42);

    // A file written later that refers to a loaded object names its file.
    ScopedObject<TestFixedSize> later = ScopedObject<TestFixedSize>::Create();
    // sharedID was loaded from pathB. The manager therefore knows its file, and the new file
    // refers to it through an external entry rather than as "no object".
    later->m_Target.SetInstanceID(sharedID);
    const std::string pathC = m_Directory / "later";
    ASSERT_TRUE(WriteSerializedFile(pathC, {later.Get()}));
    TestFixedSize* const loadedLater = Load<TestFixedSize>(pathC, 1);
    ASSERT_NE(loadedLater, nullptr);
    EXPECT_EQ(loadedLater->m_Target.GetInstanceID(), sharedID);
}

TEST_F(SerializedFileTests, ObjectsWithTheirMetadataAreKeptAsRead)
{
    // Entry 3 holds a TestFixedSize, and entry 8 is class 1 with no bytes. Neither is ever created
    // here; only the table and metadata are checked.
    const std::vector<uint8_t> bytes =
        MakeVersion9File({{3, kTestFixedSizeClass, FixedSizeBytes(1, 2, 0, 0, 3, 4)},
                          {8, 1, {}}},
                         {"library/velto default resources"});
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    // MakeVersion9File writes version 9, engine version "3.4.2f2" and platform 9 unless told
    // otherwise.
    EXPECT_EQ(file.GetHeader().version, 9);
    EXPECT_EQ(file.GetHeader().engineVersion, "3.4.2f2");
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    ASSERT_EQ(file.GetObjectTable().size(), 2u);
    EXPECT_EQ(file.GetObjectTable()[0].byteSize, 24u);
    EXPECT_EQ(file.GetClassIDOfPathID(8), 1);
    // A path ID that is not in the table gives class ID -1.
    EXPECT_EQ(file.GetClassIDOfPathID(4), -1);
    ASSERT_EQ(file.GetExternalReferences().size(), 1u);
    EXPECT_EQ(file.GetExternalReferences()[0].pathName, "library/velto default resources");

    EXPECT_TRUE(file.IsAvailable(3));
    // Marking an existing entry destroyed returns true, and the entry is no longer available.
    EXPECT_TRUE(file.MarkDestroyed(3));
    EXPECT_FALSE(file.IsAvailable(3));
    EXPECT_FALSE(file.MarkDestroyed(5));
    EXPECT_FALSE(file.IsAvailable(5));
    EXPECT_EQ(file.GetObjectTable()[1].pathID, 5) << "inserted at its sorted place";
    Object* object = nullptr;
    // A destroyed entry leaves the output pointer null.
    file.ReadObjectByPathID(3, 0, kCreateObjectOnMainThread, true, object);
    EXPECT_EQ(object, nullptr) << "a destroyed entry creates nothing";
}

TEST_F(SerializedFileTests, FileWithoutObjectsIsAcceptedWhateverItsVersionString)
{
    const std::vector<uint8_t> bytes = MakeVersion9File({}, {}, "1.0.0");
    SerializedFile file;
    EXPECT_TRUE(file.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
}

TEST_F(SerializedFileTests, Version8FileKeepsItsMetadataAtTheEnd)
{
    ByteBuilder metadata;
    // In version 8 the endianness byte (0, little-endian) leads the metadata. Next come the engine
    // version, platform 9, two zero words and an object count of 1.
    metadata.Byte(0).CString("3.4.2f2").LE32(9).LE32(0).LE32(0).LE32(1);
    // A table entry: path ID 1, start 20, size 24, type and class ID, and a zero 16-bit word, 20
    // bytes in all. Then come the external count 0 and an empty string.
    metadata.LE32(1).LE32(20).LE32(24).LE32(kTestFixedSizeClass).LE16(kTestFixedSizeClass).LE16(0);
    metadata.LE32(0).CString("");
    ByteBuilder file;
    // The file is 20 header bytes, then 24 object bytes, then the metadata, which sits at the end.
    const uint32_t fileSize = static_cast<uint32_t>(20 + 24 + metadata.Size());
    // The header fields are big-endian: metadata size, file size, version 8 and data offset 0,
    // followed by 4 zero bytes.
    file.BE32(static_cast<uint32_t>(metadata.Size())).BE32(fileSize).BE32(8).BE32(0).LE32(0);
    file.Bytes(FixedSizeBytes(6.0f, 5, 0, 0, 0, 0)).Bytes(metadata.Get());

    SerializedFile serialized;
    ASSERT_TRUE(serialized.OpenFromMemory(file.Get().data(), fileSize, 0));
    Object* object = nullptr;
    serialized.ReadObjectByPathID(1, 0, kCreateObjectOnMainThread, false, object);
    // ScopedObject takes the read object, so it is deleted at the end of the test.
    ScopedObject<TestFixedSize> loaded(DynamicObjectCast<TestFixedSize>(object));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->m_Speed, 6.0f);
    EXPECT_EQ(loaded->m_Count, 5);
}

TEST_F(SerializedFileTests, ObjectsOfClassesThatCannotBeMadeAreSkippedWithOneLine)
{
    // No class is registered under this ID, so it can never be created.
    constexpr int16_t kUnknownClass = 9999;
    const std::vector<uint8_t> bytes =
        MakeVersion9File({{1, kUnknownClass, FixedSizeBytes(1, 2, 0, 0, 3, 4)}, {2, kTestFixedSizeClass,
                                                                                 FixedSizeBytes(1, 2, 0, 0, 3, 4)}});
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    std::vector<int32_t> loadable;
    // Lists only the path IDs whose class can be created, so the unknown class at path ID 1 is
    // left out.
    file.ListLoadableObjects(loadable);
    EXPECT_EQ(loadable, std::vector<int32_t>{2}) << "only registered classes are listed";

    Testing::ConsoleCapture capture;
    Object* object = nullptr;
    // Reading the unknown class creates nothing and logs exactly the one line checked below.
    file.ReadObjectByPathID(1, 0, kCreateObjectOnMainThread, false, object);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Could not produce class with ID 9999");
}

TEST_F(SerializedFileTests, ScriptBehaviourSizeMismatchHasItsOwnMessage)
{
    // More bytes than a script behaviour without a script reads.
    const std::vector<uint8_t> bytes = MakeVersion9File({{1, ClassIDs::MonoBehaviour, std::vector<uint8_t>(64, 0)}});
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    Testing::ConsoleCapture capture;
    Object* object = nullptr;
    file.ReadObjectByPathID(1, 0, kCreateObjectOnMainThread, false, object);
    ScopedObject<Object> loaded(object);
    ASSERT_NE(loaded.Get(), nullptr) << "the object is kept as read";
    // Only the prefix and suffix are matched, since the count of bytes read sits between them.
    const std::string prefix = "A script behaviour has a different serialization layout when loading. (Read ";
    const std::string suffix = " bytes but expected 64 bytes)\nDid you #ifdef VELTO_EDITOR a section of your "
                               "serialized properties in any of your scripts?";
    int mismatches = 0;
    for (const auto& report : capture.Reports()) {
        // rfind(prefix, 0) only matches at position 0, so this is a starts-with test. Other
        // reports are ignored, but exactly one report must be the mismatch message.
        if (report.message.rfind(prefix, 0) != 0)
            continue;
        ++mismatches;
        ASSERT_GE(report.message.size(), suffix.size());
        EXPECT_EQ(report.message.substr(report.message.size() - suffix.size()), suffix);
    }
    EXPECT_EQ(mismatches, 1) << capture.Text();
}

// ---- Refused files ----

struct CorruptCase {
    const char* name;
    // Edits a copy of the valid one-object file in place.
    std::function<void(std::vector<uint8_t>&)> corrupt;
    // Every refusal must log exactly one line, and that line must contain this text.
    const char* message;   // a part of the one logged line
};

// Writes the most significant byte first. For example, 0x10000 at offset 0 becomes 00 01 00 00.
void SetBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Copies the value in host byte order. That matches the file's little-endian metadata fields on a
// little-endian host.
void SetLittleEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// Metadata offsets of a one-object file (engine version "3.4.2f2").
constexpr size_t kPlatformAt = 20 + 8;
// The type-tree flag follows the 4-byte platform, at 32.
constexpr size_t kTypeTreeFlagAt = kPlatformAt + 4;
// The platform, the type-tree flag and one more 4-byte field come before the object count, so it
// sits at 28 + 12 = 40.
constexpr size_t kObjectCountAt = kPlatformAt + 12;
// The first table entry follows the 4-byte count. Its byte size is at +8, after the path ID and
// the start.
constexpr size_t kFirstEntryAt = kObjectCountAt + 4;
// One 20-byte table entry later, at 64, comes the external reference count.
constexpr size_t kExternalCountAt = kFirstEntryAt + 20;

TEST_F(SerializedFileTests, CorruptFilesAreRefusedWithOneLine)
{
    const CorruptCase cases[] = {
        {"19 bytes", [](std::vector<uint8_t>& b) { b.resize(19); }, "fewer than the 20-byte header"},
        {"metadata size -1", [](std::vector<uint8_t>& b) { SetBigEndian32(b, 0, 0xFFFFFFFF); }, "metadata size is -1"},
        {"version 1", [](std::vector<uint8_t>& b) { SetBigEndian32(b, 8, 1); }, "format version 1 is not supported"},
        {"version 10", [](std::vector<uint8_t>& b) { SetBigEndian32(b, 8, 10); }, "format version 10"},
        {"negative version", [](std::vector<uint8_t>& b) { SetBigEndian32(b, 8, 0xFFFFFFFE); }, "format version -2"},
        {"file size one short of the stream", [](std::vector<uint8_t>& b) { b.push_back(0); }, "file size"},
        {"file size one beyond the stream",
         [](std::vector<uint8_t>& b) { SetBigEndian32(b, 4, static_cast<uint32_t>(b.size() + 1)); }, "file size"},
        {"data offset beyond the file", [](std::vector<uint8_t>& b) { SetBigEndian32(b, 12, 0x7FFFFFFF); }, "data offset"},
        {"metadata beyond the file", [](std::vector<uint8_t>& b) { SetBigEndian32(b, 0, 0x10000); }, "does not fit"},
        {"big-endian", [](std::vector<uint8_t>& b) { b[16] = 1; }, "big-endian"},
        {"endianness 2", [](std::vector<uint8_t>& b) { b[16] = 2; }, "endianness byte is 2"},
        {"type trees", [](std::vector<uint8_t>& b) { SetLittleEndian32(b, kTypeTreeFlagAt, 1); }, "type trees"},
        {"negative object count", [](std::vector<uint8_t>& b) { SetLittleEndian32(b, kObjectCountAt, 0xFFFFFFFF); },
         "object count -1"},
        {"huge object count", [](std::vector<uint8_t>& b) { SetLittleEndian32(b, kObjectCountAt, 0x10000000); },
         "object count 268435456"},
        {"object one byte past its limit",
         [](std::vector<uint8_t>& b) { SetLittleEndian32(b, kFirstEntryAt + 8, static_cast<uint32_t>(24 + 1)); },
         "lies outside"},
        {"negative object size",
         [](std::vector<uint8_t>& b) { SetLittleEndian32(b, kFirstEntryAt + 8, 0xFFFFFFFF); }, "lies outside"},
        {"negative external count",
         [](std::vector<uint8_t>& b) { SetLittleEndian32(b, kExternalCountAt, 0x80000000); }, "external reference count"},
        {"truncated counts",
         [](std::vector<uint8_t>& b) {
             // Metadata size 40 - 20 + 2 = 22 ends the metadata two bytes into the 4-byte object
             // count.
             SetBigEndian32(b, 0, static_cast<uint32_t>(kObjectCountAt - 20 + 2));
         },
         "cut short"},
    };
    // Each case starts from this file, which must itself open with no report.
    const std::vector<uint8_t> valid = MakeVersion9File({{1, kTestFixedSizeClass, FixedSizeBytes(1, 2, 0, 0, 3, 4)}});
    {
        SerializedFile file;
        ASSERT_TRUE(file.OpenFromMemory(valid.data(), static_cast<uint32_t>(valid.size()), 0));
        // The object ends exactly at the end of the file: accepted.
        ASSERT_EQ(file.GetObjectTable()[0].byteStart + 24, valid.size());
    }
    // Each case corrupts a fresh copy, so the cases never affect one another.
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = valid;
        c.corrupt(bytes);
        Testing::ConsoleCapture capture;
        SerializedFile file;
        EXPECT_FALSE(file.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find(c.message), std::string::npos) << capture.Reports()[0].message;
        // Every refusal, whatever its cause, includes this common phrase.
        EXPECT_NE(capture.Reports()[0].message.find("can not be loaded"), std::string::npos);
    }
}

// While it lives, the process can open no further file (EMFILE): the soft
// limit on descriptors is lowered to the lowest free one.
class NoFreeDescriptors {
public:
    // Descriptors are handed out lowest-free first. Setting the soft limit to the lowest free
    // number means the next open would need a number not below the limit, so it fails with EMFILE.
    NoFreeDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &m_Saved);
        // Opening and at once closing /dev/null finds the lowest free descriptor number.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        rlimit lowered = m_Saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Restores the soft limit saved in the constructor.
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &m_Saved); }
    // Copying is deleted, so the saved limit is restored exactly once.
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit m_Saved{};
};

TEST_F(SerializedFileTests, AFileThatCannotBeOpenedIsRefusedWithTheSystemsReason)
{
    // A 4 KB file: the refusal is about opening it, never about its size.
    const std::vector<uint8_t> bytes(4096, 0x5A);
    const std::string path = Write("unopenable.assets", bytes);
    struct OpenCase {
        const char* name;
        // Returns a guard that keeps the failure in place for its lifetime, or null when the
        // change needs no undoing.
        std::function<std::unique_ptr<NoFreeDescriptors>()> prevent;
        // The errno value whose strerror text the refusal must contain.
        int reason;
    };
    std::vector<OpenCase> cases = {
        {"no descriptor left", [] { return std::make_unique<NoFreeDescriptors>(); }, EMFILE},
    };
    if (geteuid() != 0) {
        // The superuser reads a file whatever its mode.
        cases.push_back({"no read permission",
                         [&path] {
                             chmod(path.c_str(), 0);
                             return std::unique_ptr<NoFreeDescriptors>();
                         },
                         EACCES});
    }
    {
        // Once before any descriptor is taken away: the undefined-behaviour
        // checker opens files itself the first time it checks these classes.
        Testing::ConsoleCapture quiet;
        SerializedFile file;
        // The 4 KB of 0x5A is not a valid file, so this fails anyway, and its reports are
        // discarded by `quiet`.
        EXPECT_FALSE(file.OpenFromFile(path, nullptr, 16384, 4, 0));
    }
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ConsoleCapture capture;
        SerializedFile file;
        {
            // The guard lives only for this open, so the descriptor limit is back before the
            // reports are checked.
            const std::unique_ptr<NoFreeDescriptors> prevented = c.prevent();
            EXPECT_FALSE(file.OpenFromFile(path, nullptr, 16384, 4, 0));
        }
        // Restores a readable mode for later cases, whether or not this case removed it.
        chmod(path.c_str(), 0644);
        EXPECT_TRUE(capture.Contains("Failed to open file at path: " + path)) << capture.Text();
        EXPECT_TRUE(capture.Contains(std::string("cannot be opened: ") + std::strerror(c.reason))) << capture.Text();
        EXPECT_FALSE(capture.Contains("fewer than")) << capture.Text();
        // Exactly two reports: the path that failed and the system's reason, with no complaint
        // about size.
        EXPECT_EQ(capture.Reports().size(), 2u) << capture.Text();
    }
}

TEST_F(SerializedFileTests, PlatformAndEngineVersionKeepTheirMessages)
{
    std::vector<uint8_t> platform = MakeVersion9File({{1, kTestFixedSizeClass, FixedSizeBytes(1, 2, 0, 0, 3, 4)}});
    // Platform 5 instead of the 9 that MakeVersion9File writes.
    SetLittleEndian32(platform, kPlatformAt, 5);
    // Engine version "3.4.0f1" against the expected "3.4.2f2", with one object so the check
    // applies.
    const std::vector<uint8_t> version = MakeVersion9File({{1, kTestFixedSizeClass, FixedSizeBytes(1, 2, 0, 0, 3, 4)}},
                                                          {}, "3.4.0f1");
    {
        Testing::ConsoleCapture capture;
        SerializedFile file;
        EXPECT_FALSE(file.OpenFromMemory(platform.data(), static_cast<uint32_t>(platform.size()), 0));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message,
                  "The file can not be loaded because it was created for another build target that is not compatible "
                  "with this platform.\nPlease make sure to build asset bundles using the build target platform that "
                  "it is used by.\nFile's Build target is: 5\n");
    }
    {
        Testing::ConsoleCapture capture;
        SerializedFile file;
        EXPECT_FALSE(file.OpenFromMemory(version.data(), static_cast<uint32_t>(version.size()), 0));
        ASSERT_EQ(capture.Reports().size(), 1u);
        // A file opened from memory is named "none" in the message.
        EXPECT_EQ(capture.Reports()[0].message,
                  "Invalid serialized file version. File: \"none\". Expected version: 3.4.2f2. Actual version: 3.4.0f1.");
    }
    {
        // The built-in resources file skips the version check.
        SerializedFile file;
        // With this flag the same mismatched-version bytes are accepted.
        EXPECT_TRUE(file.OpenFromMemory(version.data(), static_cast<uint32_t>(version.size()),
                                        kSerializedFileBuiltinResources));
    }
}

TEST_F(SerializedFileTests, SizeMismatchKeepsTheObjectAndReportsIt)
{
    // Table size 28: the object reads 24 of them.
    std::vector<uint8_t> longer = FixedSizeBytes(2.0f, 3, 0, 0, 1, 1);
    // The table says 28 bytes, but the object reads only its 24.
    longer.resize(28, 0);
    // Table size 12: the reader runs out in the middle of the reference.
    std::vector<uint8_t> shorter = FixedSizeBytes(2.0f, 3, 0, 0, 1, 1);
    // 12 bytes hold the speed, the count and the file ID, so the path ID and the record are past
    // the range.
    shorter.resize(12);
    const std::vector<uint8_t> bytes =
        MakeVersion9File({{1, kTestFixedSizeClass, longer}, {2, kTestFixedSizeClass, shorter}});
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    {
        Testing::ConsoleCapture capture;
        Object* object = nullptr;
        file.ReadObjectByPathID(1, 0, kCreateObjectOnMainThread, false, object);
        ScopedObject<TestFixedSize> loaded(DynamicObjectCast<TestFixedSize>(object));
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_EQ(loaded->m_Speed, 2.0f);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message,
                  "Mismatched serialization in the builtin class 'TestFixedSize'. (Read 24 bytes but expected 28 bytes)");
    }
    {
        Testing::ConsoleCapture capture;
        Object* object = nullptr;
        file.ReadObjectByPathID(2, 0, kCreateObjectOnMainThread, false, object);
        ScopedObject<TestFixedSize> loaded(DynamicObjectCast<TestFixedSize>(object));
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_EQ(loaded->m_Count, 3);
        // The record was not in the 12-byte range, so its y reads as zero.
        EXPECT_EQ(loaded->m_Record.y, 0.0f) << "past the range everything reads as zero";
        // The object ends the file: the read runs past both the range and the
        // stream, one message each. The read stops at the end of the range, so
        // it consumed what the table gives and no mismatch is reported.
        ASSERT_EQ(capture.Reports().size(), 2u);
        for (const auto& report : capture.Reports())
            EXPECT_EQ(report.message,
                      "The file 'none' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]");
    }
}

TEST_F(SerializedFileTests, BuiltinResourcesGetEveryHideFlag)
{
    // Version "old" would fail the engine version check, but the built-in resources file skips
    // that check.
    const std::string realPath = Write("builtin", MakeVersion9File({{1, kTestFixedSizeClass, FixedSizeBytes(1, 2, 0, 0, 3, 4)}},
                                                                   {}, "old"));
    // Loads from the built-in resources path are read from realPath.
    m_Manager.SetPathRemap(kBuiltinResourcesPath, realPath);
    TestFixedSize* const loaded = Load<TestFixedSize>("Library/Velto Default Resources", 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetHideFlags(), 15);
}

// A file of a version below 9: header, objectBytes zero bytes of object data
// from offset 20, then the endianness byte and the metadata proper at the end.
std::vector<uint8_t> OlderVersionFile(int32_t version, const ByteBuilder& metadataProper, size_t objectBytes)
{
    // The metadata size counts the endianness byte. For example, the 12-byte `empty` gives 13.
    const uint32_t metadataSize = static_cast<uint32_t>(1 + metadataProper.Size());
    // Header, object bytes and metadata. For version 8 with `empty` and 24 object bytes this is 20
    // + 24 + 13 = 57.
    const uint32_t fileSize = static_cast<uint32_t>(20 + objectBytes) + metadataSize;
    ByteBuilder file;
    // The header words are big-endian: metadata size, file size, version and data offset 0,
    // followed by 4 zero bytes.
    file.BE32(metadataSize).BE32(fileSize).BE32(static_cast<uint32_t>(version)).BE32(0).LE32(0);
    // The object bytes, then the endianness byte 0 (little-endian), then the metadata proper.
    file.Bytes(std::vector<uint8_t>(objectBytes, 0)).Byte(0).Bytes(metadataProper.Get());
    return file.Get();
}

TEST_F(SerializedFileTests, OlderVersionsFollowTheirOwnMetadataRules)
{
    // Version 0: no engine version, platform, 64-bit flag, external details or user information.
    ByteBuilder empty;
    // Three zero 32-bit words, enough for a version 0 file that lists no objects.
    empty.LE32(0).LE32(0).LE32(0);
    // Version 6: one object, so the engine version it lacks fails the check.
    ByteBuilder withObject;
    // One entry at start 20 with size 24, but no engine version. That leaves the actual version
    // empty in the expected message.
    withObject.LE32(0).LE32(1).LE32(1).LE32(20).LE32(24).LE32(kTestFixedSizeClass).LE16(kTestFixedSizeClass).LE16(0);
    withObject.LE32(0).CString("");
    // Version 8: one object that runs one byte into the metadata.
    ByteBuilder intoMetadata;
    intoMetadata.CString("3.4.2f2").LE32(9).LE32(0).LE32(0).LE32(1);
    // Size 25 where only 24 object bytes exist, so the last byte falls on the endianness byte that
    // starts the metadata.
    intoMetadata.LE32(1).LE32(20).LE32(25).LE32(kTestFixedSizeClass).LE16(kTestFixedSizeClass).LE16(0);
    intoMetadata.LE32(0).CString("");
    std::vector<uint8_t> noMetadata = OlderVersionFile(8, empty, 24);
    // Overwrites the metadata size word at offset 0 with 0.
    SetBigEndian32(noMetadata, 0, 0);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
        const char* message;   // a part of the one logged line; null: none
    };
    const Case cases[] = {
        {"version 0 without objects", OlderVersionFile(0, empty, 0), true, nullptr},
        {"version 6 with an object", OlderVersionFile(6, withObject, 24), false,
         "Invalid serialized file version. File: \"none\". Expected version: 3.4.2f2. Actual version: ."},
        {"version 8 object running into the metadata", OlderVersionFile(8, intoMetadata, 24), false, "lies outside"},
        {"version 8 metadata size 0", noMetadata, false, "the metadata size is 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ConsoleCapture capture;
        SerializedFile file;
        // Each case must open or be refused exactly as its `opens` says.
        EXPECT_EQ(file.OpenFromMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 0), c.opens);
        if (c.message == nullptr) {
            EXPECT_TRUE(capture.Reports().empty());
        } else {
            ASSERT_EQ(capture.Reports().size(), 1u);
            EXPECT_NE(capture.Reports()[0].message.find(c.message), std::string::npos) << capture.Reports()[0].message;
        }
    }
}

} // namespace
} // namespace Velto
