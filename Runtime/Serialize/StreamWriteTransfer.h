#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Velto {

// The bulk data a file being written keeps beside it, in its
// ".streamingResourceImage" (what the read side's streaming image holds).
struct StreamedResourceImageBytes {
    std::vector<uint8_t> bytes;
    bool used = false;       // a field went here: the file needs the image beside it, even empty
    bool overflow = false;   // the data passed what 32-bit offsets can name: the image is unusable
};

// Transfer kind that appends field values to a byte stream: little-endian,
// no padding except at explicit alignment points, which align to absolute
// stream positions. Bytes go to the sink; Flush (or destruction) tells the
// sink where the written data ends.
class StreamWriteTransfer : public TransferBase<StreamWriteTransfer> {
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemapping = false;

    StreamWriteTransfer(StreamWriteSink& sink, uint32_t options);
    ~StreamWriteTransfer();
    StreamWriteTransfer(const StreamWriteTransfer&) = delete;
    StreamWriteTransfer& operator=(const StreamWriteTransfer&) = delete;

    void WriteDirect(const void* data, size_t size)
    {
        if (static_cast<size_t>(m_End - m_Cursor) >= size) {
            if (size != 0)
                std::memcpy(m_Cursor, data, size);
            m_Cursor += size;
            return;
        }
        WriteAcrossWindows(static_cast<const uint8_t*>(data), size);
    }
    // Writes zero bytes until the absolute position is a multiple of 4.
    void Align();

    void WriteTypelessDataSize(int32_t byteCount) { WriteDirect(&byteCount, sizeof(byteCount)); }
    // The bytes of a raw block, then alignment.
    void WriteTypelessData(int32_t byteCount, const void* bytes);
    void TransferTypeless(std::vector<uint8_t>& bytes, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        const int32_t count = static_cast<int32_t>(bytes.size());
        WriteTypelessDataSize(count);
        WriteTypelessData(count, bytes.data());
    }

    // ---- Routines the serialize traits call ----
    template<class T>
    void TransferBasicData(T& data)
    {
        WriteDirect(&data, sizeof(T));
    }
    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags)
    {
        using Element = typename Container::value_type;
        const int32_t count = static_cast<int32_t>(container.size());
        WriteDirect(&count, sizeof(count));
        if constexpr (std::is_same_v<Element, char> || std::is_same_v<Element, uint8_t>) {
            WriteDirect(container.data(), container.size());
        } else {
            for (Element& element : container)
                Transfer(element, "data");
        }
    }
    template<class Map>
    void TransferSTLStyleMap(Map& map, TransferMetaFlags)
    {
        const int32_t count = static_cast<int32_t>(map.size());
        WriteDirect(&count, sizeof(count));
        for (auto& entry : map) {
            typename Map::key_type key = entry.first;
            Transfer(key, "first");
            Transfer(entry.second, "second");
        }
    }
    // With kSerializeForFile the instance ID becomes (file ID, path ID)
    // through the reference converter when one is set, else through the
    // persistent manager; otherwise (instance ID, 0).
    void TransferReferenceID(InstanceID& instanceID);

    // Lets the writer of a serialized file number references itself (its
    // own objects, its external files). The context is passed back as is.
    using ReferenceConverter = SerializedReference (*)(InstanceID instanceID, void* context);
    void SetReferenceConverter(ReferenceConverter converter, void* context)
    {
        m_ReferenceConverter = converter;
        m_ReferenceConverterContext = context;
    }

    // Streamed data goes to the image from now on (null: written inline,
    // like any array).
    void SetStreamedResourceImage(StreamedResourceImageBytes* image) { m_StreamedImage = image; }
    // With an image: appends the bytes to it and writes UInt32 "ri_size" then
    // "ri_offset" in the place of the array; false without an image, and the
    // caller writes the array inline.
    bool WriteStreamedResource(const std::vector<uint8_t>& bytes);

    // An object that cannot write its fields whole says so (after logging
    // why); whoever writes a file with the stream then refuses the file.
    void ReportFailure() { m_Failed = true; }
    bool HasFailed() const { return m_Failed; }

    // Absolute stream position of the next byte.
    size_t GetPosition() const { return m_WindowPosition + static_cast<size_t>(m_Cursor - m_WindowBegin); }
    // Tells the sink where the written data ends; the transfer can go on writing.
    void Flush();

private:
    void WriteAcrossWindows(const uint8_t* data, size_t size);
    void NextWindow();

    StreamWriteSink& m_Sink;
    uint8_t* m_WindowBegin = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_End = nullptr;
    size_t m_WindowPosition = 0;
    ReferenceConverter m_ReferenceConverter = nullptr;
    void* m_ReferenceConverterContext = nullptr;
    StreamedResourceImageBytes* m_StreamedImage = nullptr;
    bool m_Failed = false;
};

} // namespace Velto
