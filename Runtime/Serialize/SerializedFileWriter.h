#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velto {

class Object;
struct StreamedResourceImageBytes;

// Writes engine objects into serialized files in the form SerializedFile
// reads: format version 9, the engine version string, the target platform,
// no type trees, little-endian objects written by their field lists with
// object references as (file ID, path ID) pairs. Several files can be written
// together, so that references between them become external references.
// The output is deterministic: the same objects with the same local IDs give
// byte-identical files.
//
//     SerializedFileWriter writer;
//     writer.AddObject("level0", *gameObject);          // local ID 1
//     writer.AddObject("level0", *transform);           // local ID 2
//     writer.AddObject("sharedassets0.assets", *mesh);  // local ID 1 there
//     writer.WriteFiles();
//
// A reference to an object that is in none of the files being written but
// lives in a file known to the persistent manager names that file; a
// reference to any other object is written as no object.
class SerializedFileWriter {
public:
    SerializedFileWriter() = default;
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    // Adds the object to the file at path (made absolute against the base
    // folder when written) under a local ID; 0 takes the next free one of that
    // file, counting from 1. False (logged) when the object was added before
    // or the local ID is taken or negative.
    bool AddObject(const std::string& path, Object& object, int32_t localID = 0);
    // A file to write even when no object is added to it.
    void AddFile(const std::string& path) { m_Files[path]; }
    // Other files name the file at path as name in their external references
    // (a file the player opens under a name of its own).
    void SetReferenceName(const std::string& path, const std::string& name) { m_ReferenceNames[path] = name; }

    // Writes every file; false (logged) when one of them could not be written.
    // A file whose objects streamed data out (a streamed audio clip) gets its
    // ".streamingResourceImage" beside it; any other file's stale image is
    // removed, since the reader decides by the image's presence.
    bool WriteFiles();
    // The bytes of one file that was added to; false for a path never added to.
    // With outStreamedImage, streamed data goes there instead of inline;
    // false (logged) when it outgrew 32-bit offsets.
    bool BuildFile(const std::string& path, std::vector<uint8_t>& outBytes,
                   StreamedResourceImageBytes* outStreamedImage = nullptr) const;

    // The local ID an added object has, 0 when it was not added.
    int32_t GetLocalID(const Object& object) const;

private:
    struct FileContent {
        std::map<int32_t, Object*> objectsByLocalID;
        int32_t nextLocalID = 1;
    };
    std::map<std::string, FileContent> m_Files;
    // Every added object's file path and local ID.
    std::unordered_map<InstanceID, std::pair<std::string, int32_t>> m_Placements;
    std::map<std::string, std::string> m_ReferenceNames;
};

// One file: the objects get local IDs 1, 2, 3 ... in list order.
bool WriteSerializedFile(const std::string& path, const std::vector<Object*>& objects);
// The bytes such a file would hold; its references to itself are the same as
// in WriteSerializedFile, with "memory" as its path.
bool BuildSerializedFile(const std::vector<Object*>& objects, std::vector<uint8_t>& outBytes);

} // namespace Velto
