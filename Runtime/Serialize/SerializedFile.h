#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velto {

class AllocatorLabel;
class CacheBase;
class Object;
class ObjectBlockAllocator;
class ResourceImage;

// Names another serialized file from inside a serialized file: its path name
// (which the persistent manager maps to a file index), with a type and a
// GUID that are kept as read.
struct FileIdentifier {
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {};
    std::string extraName;
};

// What the header and metadata of an open serialized file said.
struct SerializedFileHeader {
    int32_t metadataSize = 0;
    uint32_t fileSize = 0;
    int32_t version = 0;
    uint32_t dataOffset = 0;
    uint8_t endianness = 0;
    std::string engineVersion;   // version 7 and later
    int32_t typeTreeFlag = 0;
    int32_t bigIDFlag = 0;       // path IDs stored as 64-bit
};

// Accepted format versions: 0 and 2 to 9; the writer makes version 9.
inline constexpr int32_t kSerializedFileVersion = 9;
// Target platform value of the files this player reads.
inline constexpr int32_t kSerializedFilePlatform = 9;
// Size of the fixed header at the start of every serialized file.
inline constexpr uint32_t kSerializedFileHeaderSize = 20;

// Options word of a file.
enum : uint32_t {
    kSerializedFileBuiltinResources = 0x01000000,   // no engine-version check; objects get all hide flags
};

// One open serialized file: the header, the object table and the external
// file references, validated at open, then single objects created and read by
// path ID through the file's block cache. Opening either succeeds or fails
// with one logged line that names the reason (nothing of a refused file is
// used). Has no lock: the persistent manager calls it under its file mutex.
class SerializedFile {
public:
    // One entry of the object table; byteStart includes the data offset and
    // counts from the start of the serialized file.
    struct ObjectTableEntry {
        int32_t pathID = 0;
        uint32_t byteStart = 0;
        uint32_t byteSize = 0;
        int32_t typeID = 0;
        int16_t classID = 0;
        int16_t destroyed = 0;
    };
    using ExternalReference = FileIdentifier;

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Reads the file at path through a FileCacherRead with the given block
    // size and number of cached blocks. The file takes ownership of the
    // resource images (kResourceImageKindCount entries, nulls allowed).
    bool OpenFromFile(const std::string& path, std::unique_ptr<ResourceImage> resourceImages[3], int32_t blockSize,
                      int32_t cacheBlocks, uint32_t options);
    // The file lies at baseOffset inside totalSize bytes spread over blocks
    // of MemoryCacherReadBlocks::kBlockSize bytes; the blocks must outlive the file.
    bool OpenFromMemoryBlocks(uint8_t* const* blocks, uint32_t totalSize, uint32_t baseOffset, uint32_t options);
    // The same over one contiguous buffer (which must outlive the file).
    bool OpenFromMemory(const void* data, uint32_t size, uint32_t options);

    // Creates the object of the path ID (unless one is given) and reads its
    // data. Nothing happens for a path ID that is absent or destroyed.
    void ReadObjectByPathID(int32_t pathID, InstanceID instanceID, ObjectCreationMode mode, bool persistent,
                            Object*& object);

    // The label of the memory the file's objects are made in: blocks shared
    // by the file's objects, freed when the last of them and the file are gone.
    AllocatorLabel GetObjectAllocatorLabel();

    // An entry exists and is not destroyed.
    bool IsAvailable(int32_t pathID) const;
    // -1 without an entry.
    ClassID GetClassIDOfPathID(int32_t pathID) const;
    // Path IDs of the live entries whose class has a factory, in table order.
    void ListLoadableObjects(std::vector<int32_t>& outPathIDs) const;
    // True when an entry existed; otherwise a destroyed entry is inserted.
    bool MarkDestroyed(int32_t pathID);
    void AddExternalReference(const FileIdentifier& reference);

    const std::vector<ObjectTableEntry>& GetObjectTable() const { return m_Objects; }
    const std::vector<FileIdentifier>& GetExternalReferences() const { return m_Externals; }
    const SerializedFileHeader& GetHeader() const { return m_Header; }
    const std::string& GetUserInformation() const { return m_UserInformation; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetOptions() const { return m_Options; }
    bool IsMemoryBacked() const { return m_MemoryBacked; }
    // The path of the file, or "none" for memory blocks.
    std::string GetPathName() const;
    // The raw bytes of an entry (the inspector reads them); false without one.
    bool ReadObjectBytes(int32_t pathID, std::vector<uint8_t>& outBytes) const;

private:
    class MetadataReader;

    bool FinishOpen(uint32_t options);
    bool ParseHeader();
    bool ParseMetadata(MetadataReader& reader, uint64_t objectEndLimit);
    // Logs why the file is refused and answers false.
    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const ObjectTableEntry* FindEntry(int32_t pathID) const;
    ObjectTableEntry* FindEntry(int32_t pathID);
    void ReportSizeMismatch(ClassID classID, uint32_t expected, uint32_t read) const;

    uint32_t m_BaseOffset = 0;
    std::string m_UserInformation;
    std::vector<ObjectTableEntry> m_Objects;
    SerializedFileHeader m_Header;
    bool m_MemoryBacked = false;
    uint32_t m_Options = 0;
    int32_t m_TargetPlatform = -2;
    std::vector<FileIdentifier> m_Externals;
    std::unique_ptr<CacheBase> m_Cache;
    std::unique_ptr<ResourceImage> m_ResourceImages[3];
    std::vector<uint8_t*> m_MemoryBlockPointers;   // for OpenFromMemory
    // Made on the first object read; holds one reference for the file.
    ObjectBlockAllocator* m_ObjectAllocator = nullptr;
};

} // namespace Velto
