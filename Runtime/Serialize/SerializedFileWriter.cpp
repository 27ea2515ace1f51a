/*
 * Turns objects into serialized file bytes. AddObject gives each object a local ID within its file
 * path and records where its instance ID was placed. BuildFile streams a file's objects one after
 * another into a data block with 8-byte alignment through AppendSink, and ReferenceNumbering turns
 * each object reference into a file index and local ID. It then puts a big-endian 20-byte header
 * and the metadata in front of that block. WriteFiles builds every file and writes it to disk
 * together with its streamed-resource image, so all AddObject calls must come before building for
 * references between the objects to resolve.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Version.h"

#include <algorithm>
#include <cstring>

namespace Velto {

namespace {

// Objects start at multiples of 8 from the data offset, which is a multiple of 16.
constexpr size_t kObjectAlignment = 8;
constexpr size_t kDataOffsetAlignment = 16;

size_t AlignUp(size_t value, size_t alignment)
{
    // Rounds up to the next multiple: 21 with alignment 8 gives (21 + 7) / 8 * 8 = 24, and 24
    // stays 24.
    return (value + alignment - 1) / alignment * alignment;
}

// Writes the file's streamed-resource image when its objects used one, else
// removes one left by an earlier write.
bool WriteStreamedResourceImage(const std::string& filePath, const StreamedResourceImageBytes& image)
{
    const std::string imagePath = AppendPathExtension(filePath, "streamingResourceImage");
    if (image.used)
        return WriteBytesToFile(image.bytes.data(), image.bytes.size(), imagePath);
    // When no streamed data was used, success means no image file is left at the path, whether
    // none existed or the old one was deleted.
    return !RegularFileExists(imagePath) || DeletePathRecursive(imagePath);
}

// Appends to a byte vector from a given end; positions count from the
// vector's start, so alignment inside objects follows the data block. The
// vector grows geometrically and keeps its size; `end` is where the written
// bytes stop.
class AppendSink final : public StreamWriteSink {
public:
    // m_End refers to the caller's counter, so SetWrittenEnd moves the caller's dataEnd forward;
    // m_Start keeps where this object began.
    AppendSink(std::vector<uint8_t>& bytes, size_t& end) : m_Bytes(bytes), m_End(end), m_Start(end) {}

    size_t GetStartPosition() const override { return m_Start; }
    void GetWindow(size_t position, StreamWriteWindow& window) override
    {
        // Growth example: with an empty vector and position 100 the size becomes max(356, 0) =
        // 356; with size 1000 and position 1000 it becomes 2000. The resize can move the storage,
        // so the window is rebuilt from data() on every call.
        if (position >= m_Bytes.size())
            m_Bytes.resize(std::max(position + 256, m_Bytes.size() * 2));
        window.begin = m_Bytes.data() + position;
        // The window reaches the vector's full size rather than m_End, so bytes past the written
        // end may hold leftovers until BuildFile zeroes or trims them.
        window.end = m_Bytes.data() + m_Bytes.size();
        window.position = position;
    }
    void SetWrittenEnd(size_t position) override { m_End = position; }

private:
    std::vector<uint8_t>& m_Bytes;
    size_t& m_End;
    size_t m_Start;
};

// Little-endian metadata values.
class MetadataBuilder {
public:
    template<class T>
    void Write(T value)
    {
        // Appends the sizeof(T) bytes of the value exactly as they are held in memory.
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + sizeof(T));
        std::memcpy(m_Bytes.data() + at, &value, sizeof(T));
    }
    void WriteString(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        // Strings end with a zero byte, so an empty string takes one byte.
        m_Bytes.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

} // namespace

// Numbers the references met while one file is written.
struct ReferenceNumbering {
    const std::string* path = nullptr;
    const std::unordered_map<InstanceID, std::pair<std::string, int32_t>>* placements = nullptr;
    const std::map<std::string, std::string>* referenceNames = nullptr;
    std::vector<std::string> externals;

    // A path equal to the file being written maps to index 0. Any other path is first renamed
    // through referenceNames and then gets a 1-based index in the order paths are met: "a" gives
    // 1, "b" gives 2, "a" again gives 1. Two paths renamed to the same target share one index.
    SerializedReference Convert(const std::string& filePath, int32_t localID)
    {
        if (filePath == *path)
            return {0, localID};
        std::string targetPath = filePath;
        if (referenceNames != nullptr) {
            if (const auto renamed = referenceNames->find(filePath); renamed != referenceNames->end())
                targetPath = renamed->second;
        }
        const auto found = std::find(externals.begin(), externals.end(), targetPath);
        if (found != externals.end())
            return {static_cast<int32_t>(found - externals.begin()) + 1, localID};
        externals.push_back(targetPath);
        return {static_cast<int32_t>(externals.size()), localID};
    }

    // Callback given to the transfer. Objects placed in this writer are looked up first, then the
    // persistent manager; when neither knows the instance ID the reference is value-initialized.
    static SerializedReference Convert(InstanceID instanceID, void* context)
    {
        ReferenceNumbering& numbering = *static_cast<ReferenceNumbering*>(context);
        const auto placed = numbering.placements->find(instanceID);
        if (placed != numbering.placements->end())
            return numbering.Convert(placed->second.first, placed->second.second);
        std::string path;
        int32_t localID = 0;
        PersistentManager* const manager = GetPersistentManager();
        if (manager != nullptr && manager->InstanceIDToPathAndLocalID(instanceID, path, localID))
            return numbering.Convert(path, localID);
        return {};
    }
};

bool SerializedFileWriter::AddObject(const std::string& path, Object& object, int32_t localID)
{
    const InstanceID instanceID = object.GetInstanceID();
    // An instance may be placed only once across all of the writer's files.
    if (m_Placements.count(instanceID) != 0) {
        VELTO_ERROR("Object %d is already written to a serialized file", instanceID);
        return false;
    }
    // An unknown path gets an empty file entry here, and that entry stays even if the add is
    // refused below.
    FileContent& file = m_Files[path];
    // Local ID 0 asks for the lowest free ID starting at nextLocalID; the ID taken stays in the
    // map, so the next call moves past it.
    if (localID == 0) {
        while (file.objectsByLocalID.count(file.nextLocalID) != 0)
            ++file.nextLocalID;
        localID = file.nextLocalID;
    }
    // Negative IDs and IDs already taken are refused, and nothing is recorded for the object.
    if (localID < 0 || file.objectsByLocalID.count(localID) != 0) {
        VELTO_ERROR("Local ID %d can not be used in the serialized file '%s'", localID, path.c_str());
        return false;
    }
    file.objectsByLocalID.emplace(localID, &object);
    m_Placements.emplace(instanceID, std::make_pair(path, localID));
    return true;
}

int32_t SerializedFileWriter::GetLocalID(const Object& object) const
{
    const auto found = m_Placements.find(object.GetInstanceID());
    // 0 for an object that was never added.
    return found != m_Placements.end() ? found->second.second : 0;
}

bool SerializedFileWriter::BuildFile(const std::string& path, std::vector<uint8_t>& outBytes,
                                     StreamedResourceImageBytes* outStreamedImage) const
{
    const auto fileFound = m_Files.find(path);
    if (fileFound == m_Files.end())
        return false;
    const FileContent& file = fileFound->second;

    // The objects, in local-ID order; references number the files as they are met.
    ReferenceNumbering numbering;
    numbering.path = &path;
    numbering.placements = &m_Placements;
    numbering.referenceNames = &m_ReferenceNames;
    struct Entry {
        int32_t localID;
        ClassID classID;
        uint32_t start;
        uint32_t size;
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> data;
    size_t dataEnd = 0;
    for (const auto& [localID, object] : file.objectsByLocalID) {
        // Padding between objects is zeros.
        const size_t start = AlignUp(dataEnd, kObjectAlignment);
        if (start > data.size())
            data.resize(start);
        std::fill(data.begin() + static_cast<std::ptrdiff_t>(dataEnd), data.begin() + static_cast<std::ptrdiff_t>(start), 0);
        dataEnd = start;
        {
            // The sink moves dataEnd through SetWrittenEnd, so after this scope dataEnd marks the
            // end of the object.
            AppendSink sink(data, dataEnd);
            StreamWriteTransfer transfer(sink, kSerializeForFile);
            transfer.SetReferenceConverter(&ReferenceNumbering::Convert, &numbering);
            transfer.SetStreamedResourceImage(outStreamedImage);
            object->TransferWrite(transfer);
            if (transfer.HasFailed()) {
                VELTO_ERROR("Object %d of the serialized file '%s' could not be written whole; the file is not "
                            "written",
                            object->GetInstanceID(), path.c_str());
                return false;
            }
        }
        // Starts are relative to the data block, not the file, and start and size are cut to 32
        // bits.
        entries.push_back({localID, object->GetClassID(), static_cast<uint32_t>(start),
                           static_cast<uint32_t>(dataEnd - start)});
    }
    // Drops the extra capacity left by the sink's growth.
    data.resize(dataEnd);
    // Overflow of the streamed data is checked only once, after every object has been written.
    if (outStreamedImage != nullptr && outStreamedImage->overflow) {
        VELTO_ERROR("The streamed data of the serialized file '%s' passes 4 GiB; the file is not written",
                    path.c_str());
        return false;
    }

    MetadataBuilder metadata;
    // Order of the metadata: engine version, platform, type-tree flag, 64-bit ID flag, object
    // count, then 20 bytes per object (4 + 4 + 4 + 4 + 2 + 2).
    metadata.WriteString(kEngineVersion);
    metadata.Write<int32_t>(kSerializedFilePlatform);
    metadata.Write<int32_t>(0);   // no type trees
    metadata.Write<int32_t>(0);   // 32-bit path IDs
    metadata.Write<int32_t>(static_cast<int32_t>(entries.size()));
    for (const Entry& entry : entries) {
        metadata.Write<int32_t>(entry.localID);
        metadata.Write<uint32_t>(entry.start);
        metadata.Write<uint32_t>(entry.size);
        // The class ID is stored twice: as the 32-bit type ID and again as the 16-bit class ID.
        metadata.Write<int32_t>(entry.classID);   // type ID
        metadata.Write<int16_t>(static_cast<int16_t>(entry.classID));
        metadata.Write<int16_t>(0);   // not destroyed
    }
    metadata.Write<int32_t>(static_cast<int32_t>(numbering.externals.size()));
    for (const std::string& external : numbering.externals) {
        // Each external follows the FileIdentifier fields: empty extra name, zero GUID, type 0,
        // then the numbered path.
        metadata.WriteString("");   // extra name
        for (int i = 0; i < 4; ++i)
            metadata.Write<uint32_t>(0);   // GUID
        metadata.Write<int32_t>(0);   // type
        metadata.WriteString(external);
    }
    metadata.WriteString("");   // user information

    const size_t metadataSize = metadata.Bytes().size();
    // Example: 100 bytes of metadata give 20 + 100 = 120, which rounds up to a data offset of 128;
    // the file size is 128 plus the data.
    const size_t dataOffset = AlignUp(kSerializedFileHeaderSize + metadataSize, kDataOffsetAlignment);
    const size_t fileSize = dataOffset + data.size();
    outBytes.clear();
    outBytes.reserve(fileSize);
    AppendBigEndian32(outBytes, static_cast<uint32_t>(metadataSize));
    AppendBigEndian32(outBytes, static_cast<uint32_t>(fileSize));
    AppendBigEndian32(outBytes, kSerializedFileVersion);
    AppendBigEndian32(outBytes, static_cast<uint32_t>(dataOffset));
    // Endianness byte 0 followed by three reserved bytes.
    outBytes.insert(outBytes.end(), {0, 0, 0, 0});   // little-endian, reserved
    outBytes.insert(outBytes.end(), metadata.Bytes().begin(), metadata.Bytes().end());
    // Zero-pads from the end of the metadata up to the data offset.
    outBytes.resize(dataOffset, 0);
    outBytes.insert(outBytes.end(), data.begin(), data.end());
    return true;
}

bool SerializedFileWriter::WriteFiles()
{
    // A failed file does not stop the loop; every file is still tried, and the result is false if
    // any of them failed.
    bool allWritten = true;
    std::vector<uint8_t> bytes;
    for (const auto& [path, file] : m_Files) {
        // A fresh image for each file keeps one file's streamed bytes out of the next file's
        // image.
        StreamedResourceImageBytes image;
        // Because of short-circuiting, the image file is handled only after the main file has been
        // written.
        if (!BuildFile(path, bytes, &image) || !WriteBytesToFile(bytes.data(), bytes.size(), path) ||
            !WriteStreamedResourceImage(path, image)) {
            VELTO_ERROR("Could not write the serialized file '%s'", path.c_str());
            allWritten = false;
        }
    }
    return allWritten;
}

bool WriteSerializedFile(const std::string& path, const std::vector<Object*>& objects)
{
    SerializedFileWriter writer;
    writer.AddFile(path);
    for (Object* object : objects) {
        // A null object or a refused add stops before anything is written.
        if (object == nullptr || !writer.AddObject(path, *object))
            return false;
    }
    return writer.WriteFiles();
}

bool BuildSerializedFile(const std::vector<Object*>& objects, std::vector<uint8_t>& outBytes)
{
    // The path is only a key inside this writer; since no image argument is passed, no image file
    // is written.
    static const std::string kPath = "memory";
    SerializedFileWriter writer;
    writer.AddFile(kPath);
    for (Object* object : objects) {
        if (object == nullptr || !writer.AddObject(kPath, *object))
            return false;
    }
    return writer.BuildFile(kPath, outBytes);
}

} // namespace Velto
