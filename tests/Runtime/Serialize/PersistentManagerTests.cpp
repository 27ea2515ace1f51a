/*
 * Tests PathNamePersistentManager: turning paths and local IDs into instance IDs, loading objects
 * on demand from files written to a temporary directory, closing and reopening those files,
 * rereading stored values, refusing damaged files and reserving the startup ID range. Each test
 * gets a freshly constructed fixture, so it has its own directory and its own manager.
 * WriteObjects is the shared way to put a file on disk in which the object with local ID n has
 * m_Count n. The tests then reach the stored objects through the global lookups PPtrToObject and
 * IsObjectAvailable, using IDs that m_Manager hands out.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "TransferTestClasses.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::TestFixedSize;

// The fixture's members are created anew for every test, so no test sees another test's files,
// paths or IDs.
class PersistentManagerTests : public testing::Test {
protected:
    // Initialises the object model before the test body creates, writes or loads any object.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    // Writes count TestFixedSize objects (m_Count = local ID) to a file.
    std::string WriteObjects(const std::string& name, int count)
    {
        // The ScopedObjects own the written objects and destroy them when this function returns,
        // so only the file on disk keeps their values; a later load must come from the file.
        std::vector<ScopedObject<TestFixedSize>> objects;
        std::vector<Object*> list;
        for (int i = 0; i < count; ++i) {
            objects.push_back(ScopedObject<TestFixedSize>::Create());
            // Local IDs start at 1, so count 2 writes objects holding 1 and 2, and a test can
            // check that it loaded the right local ID.
            objects.back()->m_Count = i + 1;
            list.push_back(objects.back().Get());
        }
        const std::string path = m_Directory / name;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void; a failed write still fails the test.
        EXPECT_TRUE(WriteSerializedFile(path, list));
        return path;
    }

    // Holds every file the tests write, under a directory of its own.
    Testing::TemporaryDirectory m_Directory;
    PathNamePersistentManager m_Manager{2};
};

// Path lookups ignore case in both directions: path to index, and path plus local ID to instance
// ID.
TEST_F(PersistentManagerTests, PathsAreComparedWithoutCase)
{
    // true lets the call register a path it does not know yet; the spelling registered first is
    // the one kept and returned.
    const int32_t index = m_Manager.PathNameToFileIndex("Data/Level0", true);
    EXPECT_EQ(m_Manager.PathNameToFileIndex("data/LEVEL0", true), index);
    EXPECT_EQ(m_Manager.FileIndexToPathName(index), "Data/Level0");
    // With false, an unknown path is not added and the lookup answers -1.
    EXPECT_EQ(m_Manager.PathNameToFileIndex("other", false), -1);
    EXPECT_EQ(m_Manager.InstanceIDForPathAndLocalID("data/level0", 3),
              m_Manager.InstanceIDForPathAndLocalID("DATA/LEVEL0", 3));

    m_Manager.SetPathRemap("Virtual/Path", "/real/one");
    // A second remap whose key differs only in case does not replace the first one: the lookup
    // below still gives "/real/one".
    m_Manager.SetPathRemap("virtual/path", "/real/two");
    EXPECT_EQ(m_Manager.RemapToAbsolutePath("VIRTUAL/PATH"), "/real/one");
    // An empty target is set for the same key; a slash-prefixed spelling then comes back from the
    // lookup unchanged.
    m_Manager.SetPathRemap("virtual/PATH", "");
    EXPECT_EQ(m_Manager.RemapToAbsolutePath("/virtual/path"), "/virtual/path");
}

// An instance ID can be handed out for a file that does not exist yet; once the file is written,
// the same ID resolves to the stored object.
TEST_F(PersistentManagerTests, MissingFileLoadsOnceItExists)
{
    const std::string path = m_Directory / "later.assets";
    // Local ID 2 in a file not yet on disk: the ID exists, but nothing can be loaded for it.
    const InstanceID id = m_Manager.InstanceIDForPathAndLocalID(path, 2);
    EXPECT_EQ(PPtrToObject(id), nullptr);
    EXPECT_FALSE(m_Manager.IsFileLoaded(path));
    EXPECT_FALSE(IsObjectAvailable(id));
    // -1 is the answer when no class ID can be read for the object.
    EXPECT_EQ(m_Manager.GetClassIDOfLocalObject(path, 2), -1);

    // Writing the file afterwards is enough; the manager needs no further call to notice it.
    WriteObjects("later.assets", 2);
    EXPECT_TRUE(IsObjectAvailable(id));
    EXPECT_EQ(m_Manager.GetClassIDOfLocalObject(path, 2), 190);
    // The ScopedObject takes ownership of the loaded object, so it is destroyed at the end of the
    // test.
    ScopedObject<TestFixedSize> loaded(DynamicObjectCast<TestFixedSize>(PPtrToObject(id)));
    ASSERT_NE(loaded.Get(), nullptr);
    // The loaded object carries the ID handed out before its file existed, not a new one.
    EXPECT_EQ(loaded->GetInstanceID(), id);
    EXPECT_EQ(loaded->m_Count, 2);
    EXPECT_EQ(m_Manager.InstanceIDToPathName(id), path);
    // A negative ID has no stored file, so the path is empty.
    EXPECT_EQ(m_Manager.InstanceIDToPathName(-12), "");
}

// Closing unused files drops the on-disk file but keeps the file supplied from memory, and both
// can serve objects again afterwards.
TEST_F(PersistentManagerTests, ClosedFilesReopenOnDemand)
{
    const std::string path = WriteObjects("closing", 2);
    const InstanceID first = m_Manager.InstanceIDForPathAndLocalID(path, 1);
    // Loading local ID 1 is what opens the file.
    ScopedObject<TestFixedSize> one(DynamicObjectCast<TestFixedSize>(PPtrToObject(first)));
    ASSERT_NE(one.Get(), nullptr);
    EXPECT_TRUE(m_Manager.IsFileLoaded(path));

    // A file supplied from memory stays open.
    std::vector<uint8_t> streamedBytes;
    ScopedObject<TestFixedSize> source = ScopedObject<TestFixedSize>::Create();
    source->m_Count = 77;
    // BuildSerializedFile writes into a byte vector instead of onto disk; its single object gets
    // local ID 1.
    ASSERT_TRUE(BuildSerializedFile({source.Get()}, streamedBytes));
    uint8_t* const blocks[] = {streamedBytes.data()};
    // The bytes are passed as an array holding one block, starting at offset 0, with their full
    // length.
    ASSERT_TRUE(m_Manager.OpenStreamedFile("web/streamed", blocks, 0, static_cast<uint32_t>(streamedBytes.size())));
    EXPECT_TRUE(m_Manager.HasStreamedFile("web/streamed"));

    Testing::ConsoleCapture capture;
    // The expected message counts one file unloaded and one left: the disk file closes although
    // object one is still alive, and the streamed file stays.
    m_Manager.CloseUnusedSerializedFiles();
    EXPECT_TRUE(capture.Contains(
        "Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)"));
    EXPECT_FALSE(m_Manager.IsFileLoaded(path));
    EXPECT_TRUE(m_Manager.IsFileLoaded("web/streamed"));

    // Asking for local ID 2 reopens the closed file, which then gives the stored value 2.
    ScopedObject<TestFixedSize> two(
        DynamicObjectCast<TestFixedSize>(PPtrToObject(m_Manager.InstanceIDForPathAndLocalID(path, 2))));
    ASSERT_NE(two.Get(), nullptr);
    EXPECT_EQ(two->m_Count, 2);
    ScopedObject<TestFixedSize> streamed(DynamicObjectCast<TestFixedSize>(
        PPtrToObject(m_Manager.InstanceIDForPathAndLocalID("web/streamed", 1))));
    ASSERT_NE(streamed.Get(), nullptr);
    EXPECT_EQ(streamed->m_Count, 77);

    // Only an explicit CloseStreamedFile removes the in-memory file.
    m_Manager.CloseStreamedFile("web/streamed");
    EXPECT_FALSE(m_Manager.HasStreamedFile("web/streamed"));
    EXPECT_FALSE(m_Manager.IsFileLoaded("web/streamed"));
}

// Deleting a loaded object removes its ID from the manager and marks the entry as deleted, so the
// open file will not load it again.
TEST_F(PersistentManagerTests, DeletedObjectsAreDetachedFromTheirFile)
{
    const std::string path = WriteObjects("detach", 1);
    const InstanceID id = m_Manager.InstanceIDForPathAndLocalID(path, 1);
    Object* const loaded = PPtrToObject(id);
    ASSERT_NE(loaded, nullptr);
    // The object is deleted directly, not through a ScopedObject, so there is no second
    // destruction at the end of the test.
    DeleteObjectInstance(loaded);
    // The ID is forgotten and the entry marked deleted in the open file.
    EXPECT_EQ(m_Manager.InstanceIDToPathName(id), "");
    EXPECT_EQ(PPtrToObject(id), nullptr);
    // While the file stays open, even a fresh lookup for the same path and local ID resolves to
    // nothing.
    EXPECT_EQ(PPtrToObject(m_Manager.InstanceIDForPathAndLocalID(path, 1)), nullptr);
    // Once the file is reopened the object is there again, under a new ID.
    {
        Testing::ConsoleCapture quiet;
        // The capture keeps the unloading message out of the test output.
        m_Manager.CloseUnusedSerializedFiles();
    }
    const InstanceID again = m_Manager.InstanceIDForPathAndLocalID(path, 1);
    // The old ID is never reused, so the new ID is larger.
    EXPECT_GT(again, id);
    // Owned by the ScopedObject, so it is destroyed at the end of the test.
    ScopedObject<Object> reloaded(PPtrToObject(again));
    EXPECT_NE(reloaded.Get(), nullptr);
}

// RereadObjectFromFile overwrites an object's fields with its stored values, and fails with a
// single report for objects that are not stored or whose file is missing.
TEST_F(PersistentManagerTests, RereadRestoresTheStoredValues)
{
    const std::string path = WriteObjects("reread", 1);
    ScopedObject<TestFixedSize> loaded(
        DynamicObjectCast<TestFixedSize>(PPtrToObject(m_Manager.InstanceIDForPathAndLocalID(path, 1))));
    ASSERT_NE(loaded.Get(), nullptr);
    loaded->m_Count = 500;
    // The in-memory value 500 is replaced by the stored 1.
    EXPECT_TRUE(m_Manager.RereadObjectFromFile(*loaded.Get()));
    EXPECT_EQ(loaded->m_Count, 1);

    ScopedObject<TestFixedSize> runtime = ScopedObject<TestFixedSize>::Create();
    Testing::ConsoleCapture capture;
    // An object created at runtime has no file, so the reread fails and reports once.
    EXPECT_FALSE(m_Manager.RereadObjectFromFile(*runtime.Get()));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Trying to reload asset from disk that is not stored on disk");

    // Stored in a file that is not there.
    ScopedObject<TestFixedSize> orphan =
        ScopedObject<TestFixedSize>::Create(m_Manager.InstanceIDForPathAndLocalID(path + "-missing", 1));
    ASSERT_NE(orphan.Get(), nullptr);
    orphan->m_Count = 500;
    Testing::ConsoleCapture missing;
    EXPECT_FALSE(m_Manager.RereadObjectFromFile(*orphan.Get()));
    // A failed reread leaves the object's fields untouched.
    EXPECT_EQ(orphan->m_Count, 500);
    ASSERT_EQ(missing.Reports().size(), 1u);
    EXPECT_EQ(missing.Reports()[0].message, "Trying to reload asset but can't find object on disk");
}

// Converting between instance IDs and file references only works while a file is being read;
// outside a read both directions answer 0.
TEST_F(PersistentManagerTests, ReferencesConvertOnlyInsideARead)
{
    const std::string path = WriteObjects("current", 1);
    // An ID for a path that is never written, registered only to have a reference that points
    // outside the current file.
    const InstanceID elsewhere = m_Manager.InstanceIDForPathAndLocalID("elsewhere", 4);
    // The file is opened explicitly between Lock and Unlock; having it open is not enough to make
    // it the current file.
    m_Manager.Lock();
    SerializedFile* const file = m_Manager.OpenFileForIndex(m_Manager.PathNameToFileIndex(path, true));
    ASSERT_NE(file, nullptr);
    m_Manager.Unlock();
    // Outside a read there is no current file: no conversion.
    EXPECT_EQ(m_Manager.InstanceIDToSerializedReference(elsewhere).pathID, 0);
    EXPECT_EQ(m_Manager.SerializedReferenceToInstanceID(0, 3), 0);
}

// Each damaged file is refused with one report, even though its objects are asked for 12 times
// through three kinds of lookup and the files are closed in between.
TEST_F(PersistentManagerTests, ARefusedFileIsReportedOnceHoweverOftenItsObjectsAreAskedFor)
{
    // One damaged byte of the header or the metadata (version 9: the header's
    // 20 bytes, then the engine version string).
    struct Case {
        const char* name;
        // Byte offset in the file to overwrite.
        size_t offset;
        uint8_t value;
        // Text the single report must contain.
        const char* report;
    };
    // Offsets 7 and 11 lie in the 20-byte header, 16 is the endianness byte and 20 is the first
    // byte of the engine version string; value 0x7F shows up as 127 in its report.
    const Case cases[] = {
        {"endianness byte", 16, 7, "the endianness byte is 7"},
        {"format version", 11, 0x7F, "format version 127 is not supported"},
        {"file size", 7, 0x01, "the header gives a file size of"},
        {"engine version", 20, '9', "Invalid serialized file version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset goes into the file name, so every case writes a file of its own.
        const std::string path = WriteObjects(std::string("damaged-") + std::to_string(c.offset), 3);
        std::string bytes;
        ASSERT_TRUE(ReadFileToString(bytes, path));
        ASSERT_LT(c.offset, bytes.size());
        // Exactly one byte changes; the file keeps its length.
        bytes[c.offset] = static_cast<char>(c.value);
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));

        Testing::ConsoleCapture capture;
        // Two rounds, with the files closed between them, show that the refusal is remembered
        // after the close.
        for (int round = 0; round < 2; ++round) {
            for (int32_t localID = 1; localID <= 3; ++localID) {
                const InstanceID id = m_Manager.InstanceIDForPathAndLocalID(path, localID);
                EXPECT_EQ(PPtrToObject(id), nullptr);
                EXPECT_FALSE(IsObjectAvailable(id));
                EXPECT_EQ(m_Manager.GetClassIDOfLocalObject(path, localID), -1);
                m_Manager.ReadObjectsForLoadingThread(&id, 1);
            }
            EXPECT_EQ(m_Manager.GetSerializedFile(path), nullptr);
            // A level change closes the files; the refusal outlives it.
            m_Manager.CloseUnusedSerializedFiles();
        }
        EXPECT_FALSE(m_Manager.HasThreadLoadedObjects());
        // Three local IDs in each of two rounds still give exactly one report; the full capture is
        // printed when this fails.
        ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
        EXPECT_NE(capture.Reports()[0].message.find(c.report), std::string::npos) << capture.Reports()[0].message;
    }
}

// After ReserveStartupIDRange, stored objects get IDs from 10002 up and runtime objects get IDs
// from -10002 down.
TEST_F(PersistentManagerTests, StartupReservesTheFirstTenThousandIDs)
{
    m_Manager.ReserveStartupIDRange();
    EXPECT_GE(m_Manager.InstanceIDForPathAndLocalID("startup", 1), 10002);
    ScopedObject<TestFixedSize> runtime = ScopedObject<TestFixedSize>::Create();
    EXPECT_LE(runtime->GetInstanceID(), -10002);
}

} // namespace
} // namespace Velto
