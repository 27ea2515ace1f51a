/*
 * Opens a serialized file from disk or memory, checks its fixed header and metadata, and then
 * serves object reads from the table built during that check. Each open path stores a read cacher
 * and, once the source is open, calls FinishOpen, which runs ParseHeader and then ParseMetadata.
 * Any refusal goes through Refuse, which logs the path and a reason and returns false.
 * ParseMetadata fills the object table searched by FindEntry, plus the list of external
 * references. ReadObjectByPathID creates the object when needed, streams its byte range through a
 * StreamReadTransfer and reports any size mismatch.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectBlockAllocator.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Version.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Velto {

// ---- Metadata reading ----

// Reads little-endian values from the metadata block held in memory. Every
// read is bounded by the block: a value or string that runs past its end
// fails the reader, and the file is refused.
class SerializedFile::MetadataReader {
public:
    explicit MetadataReader(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    template<class T>
    bool Read(T& value)
    {
        // The value is copied with memcpy, so a field at any byte position needs no alignment.
        if (sizeof(T) > Remaining())
            return Fail();
        std::memcpy(&value, m_Bytes.data() + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return true;
    }
    // Up to the first zero byte, then past it; a string without one fails.
    bool ReadString(std::string& text)
    {
        const uint8_t* const begin = m_Bytes.data() + m_Position;
        const uint8_t* const end = m_Bytes.data() + m_Bytes.size();
        const uint8_t* const zero = std::find(begin, end, uint8_t(0));
        if (zero == end)
            return Fail();
        text.assign(reinterpret_cast<const char*>(begin), static_cast<size_t>(zero - begin));
        // The +1 steps past the zero byte. For example, "ab" followed by a zero at position 10
        // leaves the position at 13.
        m_Position += static_cast<size_t>(zero - begin) + 1;
        return true;
    }
    size_t Remaining() const { return m_Bytes.size() - m_Position; }
    // A count of records of at least minimumSize bytes each that can still follow.
    bool CountFits(int32_t count, size_t minimumSize) const
    {
        // The product is taken in 64 bits, so a count near INT32_MAX times the entry size cannot
        // wrap. A negative count never fits.
        return count >= 0 && static_cast<uint64_t>(count) * minimumSize <= Remaining();
    }

private:
    bool Fail()
    {
        // Moving to the end makes every later Read and ReadString fail as well, so nothing is read
        // past the first failure.
        m_Position = m_Bytes.size();
        return false;
    }

    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

// ---- Opening ----

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile()
{
    // The allocator exists only if GetObjectAllocatorLabel created one, and its file reference is
    // released here.
    if (m_ObjectAllocator != nullptr)
        m_ObjectAllocator->ReleaseFileReference();
}

AllocatorLabel SerializedFile::GetObjectAllocatorLabel()
{
    // The allocator is created on first use, so a file whose objects are never read creates none.
    if (m_ObjectAllocator == nullptr)
        m_ObjectAllocator = ObjectBlockAllocator::Create();
    return AllocatorLabel(m_ObjectAllocator);
}

std::string SerializedFile::GetPathName() const
{
    return m_Cache != nullptr ? m_Cache->GetPathName() : std::string("none");
}

bool SerializedFile::OpenFromFile(const std::string& path, std::unique_ptr<ResourceImage> resourceImages[3],
                                  int32_t blockSize, int32_t cacheBlocks, uint32_t options)
{
    auto cache = std::make_unique<FileCacherRead>(path, blockSize, cacheBlocks);
    const int openError = cache->GetOpenError();
    // The cacher is stored before the error check, so that Refuse can name the file through
    // GetPathName.
    m_Cache = std::move(cache);
    // The resource images are taken over even when the file then fails to open. A null array
    // leaves the current images as they are.
    if (resourceImages != nullptr) {
        for (int i = 0; i < kResourceImageKindCount; ++i)
            m_ResourceImages[i] = std::move(resourceImages[i]);
    }
    // Refused as unopenable, not as short: its size is unknown.
    if (openError != 0)
        return Refuse("the file cannot be opened: %s", std::strerror(openError));
    return FinishOpen(options);
}

bool SerializedFile::OpenFromMemoryBlocks(uint8_t* const* blocks, uint32_t totalSize, uint32_t baseOffset,
                                          uint32_t options)
{
    m_MemoryBacked = true;
    m_BaseOffset = baseOffset;
    m_Cache = std::make_unique<MemoryCacherReadBlocks>(blocks, totalSize);
    return FinishOpen(options);
}

bool SerializedFile::OpenFromMemory(const void* data, uint32_t size, uint32_t options)
{
    uint8_t* const bytes = static_cast<uint8_t*>(const_cast<void*>(data));
    m_MemoryBlockPointers.clear();
    // One pointer per kBlockSize block, the last possibly partial: 2.5 blocks' worth gives 3
    // pointers and a size of 0 gives none. The offset is 64-bit, so adding a block near the uint32
    // limit cannot wrap.
    for (uint64_t offset = 0; offset < size; offset += MemoryCacherReadBlocks::kBlockSize)
        m_MemoryBlockPointers.push_back(bytes + offset);
    return OpenFromMemoryBlocks(m_MemoryBlockPointers.data(), size, 0, options);
}

bool SerializedFile::FinishOpen(uint32_t options)
{
    // kReadFromSerializedFile is added to the caller's options, and every later object read passes
    // the result on.
    m_Options = options | kReadFromSerializedFile;
    return ParseHeader();
}

bool SerializedFile::Refuse(const char* format, ...)
{
    char reason[512];
    va_list arguments;
    va_start(arguments, format);
    // A longer reason is cut to 511 characters and is always zero-terminated.
    std::vsnprintf(reason, sizeof(reason), format, arguments);
    va_end(arguments);
    const std::string path = GetPathName();
    VELTO_ERROR("The serialized file '%s' can not be loaded: %s.", path.c_str(), reason);
    // This always returns false, so callers can write return Refuse(...).
    return false;
}

bool SerializedFile::ParseHeader()
{
    const uint64_t streamLength = m_Cache->GetFileSize();
    // The base offset is compared first so the subtraction cannot wrap. Past this check the header
    // is known to fit.
    if (m_BaseOffset > streamLength || streamLength - m_BaseOffset < kSerializedFileHeaderSize)
        return Refuse("the stream holds %llu bytes, fewer than the %u-byte header",
                      static_cast<unsigned long long>(m_BaseOffset > streamLength ? 0 : streamLength - m_BaseOffset),
                      kSerializedFileHeaderSize);

    uint8_t header[kSerializedFileHeaderSize];
    m_Cache->DirectRead(header, m_BaseOffset, sizeof(header));
    // The header fields are big-endian, while the metadata reader reads little-endian.
    m_Header.metadataSize = static_cast<int32_t>(ReadBigEndian32(header));
    m_Header.fileSize = ReadBigEndian32(header + 4);
    m_Header.version = static_cast<int32_t>(ReadBigEndian32(header + 8));
    const uint32_t metadataSize = static_cast<uint32_t>(m_Header.metadataSize);
    const uint32_t version = static_cast<uint32_t>(m_Header.version);

    if (m_Header.metadataSize == -1)
        return Refuse("the metadata size is -1");
    // The unsigned comparison also refuses a negative version, which reads as a very large one.
    if (version == 1 || version > static_cast<uint32_t>(kSerializedFileVersion))
        return Refuse("format version %d is not supported", m_Header.version);
    // The file size must match the stream exactly from the base offset. This also makes fileSize
    // at least the header size, which the subtraction below relies on.
    if (m_BaseOffset + uint64_t(m_Header.fileSize) != streamLength)
        return Refuse("the header gives a file size of %u bytes but the stream holds %llu", m_Header.fileSize,
                      static_cast<unsigned long long>(streamLength - m_BaseOffset));

    uint64_t metadataStart = 0;
    uint64_t objectEndLimit = 0;
    // From version 9 the metadata follows the header, the endianness byte sits inside the header,
    // and object data is placed by the data offset.
    if (version >= 9) {
        m_Header.dataOffset = ReadBigEndian32(header + 12);
        if (m_Header.dataOffset > m_Header.fileSize)
            return Refuse("the data offset %u lies beyond the file size %u", m_Header.dataOffset, m_Header.fileSize);
        if (metadataSize > m_Header.fileSize - kSerializedFileHeaderSize)
            return Refuse("the metadata (%u bytes) does not fit in the file (%u bytes)", metadataSize,
                          m_Header.fileSize);
        m_Header.endianness = header[16];
        metadataStart = kSerializedFileHeaderSize;
        objectEndLimit = m_Header.fileSize;
    } else {
        // A zero size would leave no endianness byte, and the metadata length below would wrap.
        if (metadataSize == 0)
            return Refuse("the metadata size is 0");
        if (metadataSize > m_Header.fileSize)
            return Refuse("the metadata (%u bytes) does not fit in the file (%u bytes)", metadataSize,
                          m_Header.fileSize);
        // In older files the metadata sits at the end, and its first byte is the endianness byte.
        // For example, fileSize 1000 and metadataSize 100 put the endianness byte at 900 and the
        // metadata at bytes 901 to 999 (99 bytes). Object data must then end by byte 900.
        const uint64_t endiannessPosition = m_Header.fileSize - metadataSize;
        m_Cache->DirectRead(&m_Header.endianness, m_BaseOffset + endiannessPosition, 1);
        metadataStart = endiannessPosition + 1;
        objectEndLimit = endiannessPosition;
        m_Header.dataOffset = 0;
    }
    if (m_Header.endianness > 1)
        return Refuse("the endianness byte is %u", m_Header.endianness);
    if (m_Header.endianness == 1)
        return Refuse("it is big-endian, and only little-endian files can be read");

    const uint32_t metadataLength = version >= 9 ? metadataSize : metadataSize - 1;
    std::vector<uint8_t> metadata(metadataLength);
    // The block is read whole into memory, so MetadataReader bounds every field against this exact
    // length.
    m_Cache->DirectRead(metadata.data(), m_BaseOffset + metadataStart, metadataLength);
    MetadataReader reader(std::move(metadata));
    return ParseMetadata(reader, objectEndLimit);
}

bool SerializedFile::ParseMetadata(MetadataReader& reader, uint64_t objectEndLimit)
{
    const int32_t version = m_Header.version;
    static constexpr const char* kTruncated = "its metadata is cut short";

    // Fields appear by format version: the engine version and bigIDFlag from version 7, the target
    // platform from version 8.
    if (version >= 7 && !reader.ReadString(m_Header.engineVersion))
        return Refuse("%s", kTruncated);
    if (version >= 8) {
        if (!reader.Read(m_TargetPlatform))
            return Refuse("%s", kTruncated);
        // A platform mismatch logs its own message and returns false without going through Refuse.
        if (m_TargetPlatform != kSerializedFilePlatform) {
            VELTO_ERROR("The file can not be loaded because it was created for another build target that is not "
                        "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                        "target platform that it is used by.\nFile's Build target is: %d\n",
                        m_TargetPlatform);
            return false;
        }
    }
    if (!reader.Read(m_Header.typeTreeFlag))
        return Refuse("%s", kTruncated);
    // Type trees would stand between the flag and the object table; this
    // player cannot read them, and parsing on would read them as the table.
    if (m_Header.typeTreeFlag != 0)
        return Refuse("it contains type trees, which this player can not use");
    if (version >= 7 && !reader.Read(m_Header.bigIDFlag))
        return Refuse("%s", kTruncated);

    int32_t objectCount = 0;
    if (!reader.Read(objectCount))
        return Refuse("%s", kTruncated);
    // This is the minimum size of one table entry: 20 bytes with 4-byte path IDs, 24 with 8-byte
    // ones. CountFits runs before reserve, so an impossible count is refused before any memory is
    // reserved for it.
    const size_t entrySize = (m_Header.bigIDFlag != 0 ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
    if (!reader.CountFits(objectCount, entrySize))
        return Refuse("the object count %d does not fit in the metadata", objectCount);
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i) {
        ObjectTableEntry entry;
        if (m_Header.bigIDFlag != 0) {
            int64_t pathID = 0;
            reader.Read(pathID);
            entry.pathID = static_cast<int32_t>(pathID);
        } else {
            reader.Read(entry.pathID);
        }
        int32_t byteStart = 0;
        int32_t byteSize = 0;
        reader.Read(byteStart);
        reader.Read(byteSize);
        reader.Read(entry.typeID);
        reader.Read(entry.classID);
        reader.Read(entry.destroyed);
        // The sum is taken in 64 bits, so dataOffset plus byteStart plus byteSize cannot wrap. For
        // example, dataOffset 4096, byteStart 16 and byteSize 32 give start 4112, which is
        // accepted only if 4144 is at most objectEndLimit.
        const uint64_t start = uint64_t(m_Header.dataOffset) + static_cast<uint64_t>(byteStart);
        if (byteStart < 0 || byteSize < 0 || start + static_cast<uint64_t>(byteSize) > objectEndLimit)
            return Refuse("object %d (start %d, size %d) lies outside the object data", entry.pathID, byteStart,
                          byteSize);
        // byteStart is stored as a position in the file with the data offset already added.
        // Readers add only the base offset.
        entry.byteStart = static_cast<uint32_t>(start);
        entry.byteSize = static_cast<uint32_t>(byteSize);
        m_Objects.push_back(entry);
    }

    // The engine version has to match only when the file holds objects and is not opened as
    // builtin resources.
    if (!m_Objects.empty() && (m_Options & kSerializedFileBuiltinResources) == 0 &&
        m_Header.engineVersion != kEngineVersion) {
        const std::string path = GetPathName();
        VELTO_ERROR("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                    path.c_str(), kEngineVersion, m_Header.engineVersion.c_str());
        return false;
    }

    int32_t externalCount = 0;
    if (!reader.Read(externalCount))
        return Refuse("%s", kTruncated);
    // This is the minimum size of one external: a zero byte for the extra name from version 6, 20
    // bytes of GUID and type from version 5, and a zero byte for the path. Version 6 gives 22
    // bytes.
    const size_t externalSize = (version >= 6 ? 1 : 0) + (version >= 5 ? 20 : 0) + 1;
    if (!reader.CountFits(externalCount, externalSize))
        return Refuse("the external reference count %d does not fit in the metadata", externalCount);
    m_Externals.resize(static_cast<size_t>(externalCount));
    for (FileIdentifier& external : m_Externals) {
        // ok chains the reads, so the first failure skips the reads after it.
        bool ok = true;
        if (version >= 6)
            ok = ok && reader.ReadString(external.extraName);
        if (version >= 5) {
            for (uint32_t& word : external.guid)
                ok = ok && reader.Read(word);
            ok = ok && reader.Read(external.type);
        }
        ok = ok && reader.ReadString(external.pathName);
        if (!ok)
            return Refuse("%s", kTruncated);
    }
    if (version >= 5 && !reader.ReadString(m_UserInformation))
        return Refuse("%s", kTruncated);
    return true;
}

// ---- Object table ----

const SerializedFile::ObjectTableEntry* SerializedFile::FindEntry(int32_t pathID) const
{
    // Path IDs are usually 1, 2, 3 ... in table order: try that place first.
    const size_t guess = static_cast<size_t>(static_cast<uint32_t>(pathID) - 1u);
    // The guess comes from an unsigned pathID - 1. Path ID 0 or a negative ID wraps to a huge
    // index and falls through to the search.
    if (guess < m_Objects.size() && m_Objects[guess].pathID == pathID)
        return &m_Objects[guess];
    // The binary search needs m_Objects ordered by path ID. MarkDestroyed keeps that order by
    // inserting at the lower_bound position.
    const auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                        [](const ObjectTableEntry& entry, int32_t id) { return entry.pathID < id; });
    return found != m_Objects.end() && found->pathID == pathID ? &*found : nullptr;
}

SerializedFile::ObjectTableEntry* SerializedFile::FindEntry(int32_t pathID)
{
    return const_cast<ObjectTableEntry*>(static_cast<const SerializedFile*>(this)->FindEntry(pathID));
}

bool SerializedFile::IsAvailable(int32_t pathID) const
{
    const ObjectTableEntry* const entry = FindEntry(pathID);
    // Destroyed entries count as unavailable, including those MarkDestroyed added for path IDs the
    // file never held.
    return entry != nullptr && entry->destroyed == 0;
}

ClassID SerializedFile::GetClassIDOfPathID(int32_t pathID) const
{
    const ObjectTableEntry* const entry = FindEntry(pathID);
    return entry != nullptr ? entry->classID : -1;
}

void SerializedFile::ListLoadableObjects(std::vector<int32_t>& outPathIDs) const
{
    // Appends to outPathIDs without clearing it. An entry is listed only when it is not destroyed
    // and its class has a registered factory.
    for (const ObjectTableEntry& entry : m_Objects) {
        const ClassRecord* const record = GetClassRecord(entry.classID);
        if (entry.destroyed == 0 && record != nullptr && record->factory != nullptr)
            outPathIDs.push_back(entry.pathID);
    }
}

bool SerializedFile::MarkDestroyed(int32_t pathID)
{
    // Returns true when the entry already existed. Otherwise a destroyed entry is inserted at its
    // sorted place and false is returned; either way the path ID then reads as unavailable.
    if (ObjectTableEntry* const entry = FindEntry(pathID)) {
        entry->destroyed = 1;
        return true;
    }
    ObjectTableEntry entry;
    entry.pathID = pathID;
    entry.destroyed = 1;
    const auto place = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                        [](const ObjectTableEntry& e, int32_t id) { return e.pathID < id; });
    m_Objects.insert(place, entry);
    return false;
}

void SerializedFile::AddExternalReference(const FileIdentifier& reference)
{
    m_Externals.push_back(reference);
}

bool SerializedFile::ReadObjectBytes(int32_t pathID, std::vector<uint8_t>& outBytes) const
{
    const ObjectTableEntry* const entry = FindEntry(pathID);
    // Destroyed entries are still read. Only a missing entry or a missing cacher fails.
    if (entry == nullptr || m_Cache == nullptr)
        return false;
    outBytes.resize(entry->byteSize);
    m_Cache->DirectRead(outBytes.data(), m_BaseOffset + uint64_t(entry->byteStart), entry->byteSize);
    return true;
}

// ---- Reading objects ----

void SerializedFile::ReadObjectByPathID(int32_t pathID, InstanceID instanceID, ObjectCreationMode mode,
                                        bool persistent, Object*& object)
{
    const ObjectTableEntry* const entry = FindEntry(pathID);
    // A missing or destroyed entry reads nothing and leaves object as it was passed in.
    if (entry == nullptr || entry->destroyed != 0)
        return;
    if (object == nullptr) {
        // The object is created with this file's object allocator. If creation fails, object stays
        // null and an error is logged.
        object = CreateObjectOfClass(entry->classID, instanceID, GetObjectAllocatorLabel(), mode);
        if (object == nullptr) {
            VELTO_ERROR("Could not produce class with ID %i", static_cast<int>(entry->classID));
            return;
        }
    }

    // Every read carries the file's options plus kSerializeForFile. Objects created on the loading
    // thread also get kReadForLoadingThread.
    uint32_t options = m_Options | kSerializeForFile;
    if (mode == kCreateObjectOnLoadingThread)
        options |= kReadForLoadingThread;
    object->SetIsPersistent(persistent);

    const size_t start = static_cast<size_t>(m_BaseOffset) + entry->byteStart;
    CacheWrapReader reader;
    reader.Init(*m_Cache, start, entry->byteSize);
    size_t position = start;
    {
        // The transfer lives in an inner block. Its position is captured before the block ends,
        // and reader.End runs only after the transfer is destroyed.
        StreamReadTransfer transfer(reader, options);
        ResourceImage* images[kResourceImageKindCount] = {m_ResourceImages[0].get(), m_ResourceImages[1].get(),
                                                          m_ResourceImages[2].get()};
        transfer.SetResourceImages(images, kResourceImageKindCount);
        object->TransferRead(transfer);
        position = transfer.GetPosition();
    }
    reader.End(position);
    // These are the bytes TransferRead consumed. A count that differs from the table's byteSize is
    // reported, but the object is kept.
    const uint32_t read = static_cast<uint32_t>(position - start);
    if (read != entry->byteSize)
        ReportSizeMismatch(entry->classID, entry->byteSize, read);

    if ((m_Options & kSerializedFileBuiltinResources) != 0)
        object->SetHideFlags(15);
}

void SerializedFile::ReportSizeMismatch(ClassID classID, uint32_t expected, uint32_t read) const
{
    if (classID == ClassIDs::MonoBehaviour) {
        VELTO_ERROR("A script behaviour has a different serialization layout when loading. (Read %d bytes but "
                    "expected %d bytes)\nDid you #ifdef VELTO_EDITOR a section of your serialized properties in "
                    "any of your scripts?",
                    static_cast<int>(read), static_cast<int>(expected));
        return;
    }
    VELTO_ERROR("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                ClassIDToName(classID).c_str(), static_cast<int>(read), static_cast<int>(expected));
}

} // namespace Velto
