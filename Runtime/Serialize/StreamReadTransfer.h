#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Velto {

class ResourceImage;

// Where the bytes of a streamed resource lie: a range of a file that its user
// reads later.
struct StreamedResource {
    std::string path;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Transfer kind that reads field values back from a byte stream in the form
// StreamWriteTransfer writes them. Reading past the end of the readable range
// yields zero bytes and sets the past-end flag, which stays set: every later
// value of the read is zero. A container count larger than the bytes left
// (or negative) counts as such a read past the end and leaves the container
// empty, so corrupt data never makes the reader allocate on its word.
class StreamReadTransfer : public TransferBase<StreamReadTransfer> {
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemapping = false;

    StreamReadTransfer(StreamReadSource& source, uint32_t options);
    StreamReadTransfer(const StreamReadTransfer&) = delete;
    StreamReadTransfer& operator=(const StreamReadTransfer&) = delete;

    void ReadDirect(void* data, size_t size)
    {
        if (static_cast<size_t>(m_End - m_Cursor) >= size) {
            if (size != 0)
                std::memcpy(data, m_Cursor, size);
            m_Cursor += size;
            return;
        }
        ReadAcrossWindows(static_cast<uint8_t*>(data), size);
    }
    // Moves to the next absolute position that is a multiple of 4.
    void Align();

    void ReadTypelessDataSize(int32_t& byteCount) { ReadDirect(&byteCount, sizeof(byteCount)); }
    // Reads the bytes of a raw block into buffer (skips them when buffer is
    // null), then aligns. A count of 0 does nothing, not even the alignment.
    void ReadTypelessData(int32_t byteCount, void* buffer);
    void TransferTypeless(std::vector<uint8_t>& bytes, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        int32_t count = 0;
        ReadTypelessDataSize(count);
        if (!AcceptCount(count)) {
            bytes.clear();
            return;
        }
        bytes.resize(static_cast<size_t>(count));
        ReadTypelessData(count, bytes.data());
    }

    // ---- Routines the serialize traits call ----
    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>) {
            // A bool holds 0 or 1 only: any other byte (a damaged or
            // hand-edited file) reads as true.
            uint8_t byte = 0;
            ReadDirect(&byte, sizeof(byte));
            data = byte != 0;
        } else {
            ReadDirect(&data, sizeof(T));
        }
    }
    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags)
    {
        using Element = typename Container::value_type;
        int32_t count = 0;
        ReadDirect(&count, sizeof(count));
        if (!AcceptCount(count)) {
            container.clear();
            return;
        }
        container.resize(static_cast<size_t>(count));
        if constexpr (std::is_same_v<Element, char> || std::is_same_v<Element, uint8_t>) {
            ReadDirect(container.data(), container.size());
        } else {
            for (Element& element : container)
                Transfer(element, "data");
        }
    }
    // Duplicate keys keep the first value read.
    template<class Map>
    void TransferSTLStyleMap(Map& map, TransferMetaFlags)
    {
        int32_t count = 0;
        ReadDirect(&count, sizeof(count));
        map.clear();
        if (!AcceptCount(count))
            return;
        for (int32_t i = 0; i < count; ++i) {
            std::pair<typename Map::key_type, typename Map::mapped_type> entry{};
            Transfer(entry, "data");
            map.insert(std::move(entry));
        }
    }
    // With kSerializeForFile the (file ID, path ID) pair is converted by the
    // persistent manager (path ID 0 is no object); otherwise the file ID is
    // the instance ID itself.
    void TransferReferenceID(InstanceID& instanceID);

    // ---- Resource images ----
    // The serialized file's images by kind (ResourceImageKind order); null entries are absent.
    void SetResourceImages(ResourceImage* const* images, int count);
    // Selects the image the next resource-image array is taken from.
    void SelectResourceImage(int kind);
    bool HasSelectedResourceImage() const { return m_SelectedImage != nullptr; }
    // Bytes inside the selected image; null (logged) without an image with
    // data, or when the range lies outside the image.
    const uint8_t* GetResourceImageData(uint32_t offset, uint32_t size);
    // A byte array stored in the selected image: reads "ri_size" and
    // "ri_offset" and gives the bytes inside the image without copying them
    // (null and size 0 when they cannot be had); the selection is cleared.
    const uint8_t* ReadResourceImageArray(uint32_t& outSize);
    // Reads "ri_size" and "ri_offset" of the selected image and gives them
    // with the image's path; the selection stays. False without a selection.
    bool GetStreamedResourceInfo(StreamedResource& outResource);

    size_t GetPosition() const { return m_WindowPosition + static_cast<size_t>(m_Cursor - m_WindowBegin); }
    size_t GetEndPosition() const { return m_EndPosition; }
    bool IsPastEnd() const { return m_PastEnd; }
    // False (and the past-end flag set) for a negative count or one larger
    // than the bytes left: the check every container read makes before it
    // allocates for a count read from the stream.
    bool AcceptCount(int32_t count);

private:
    void ReadAcrossWindows(uint8_t* data, size_t size);
    void Skip(size_t size);
    // Moves to the window at the current position; wanted is the size of the
    // read that needs it (for the report when there is none).
    bool NextWindow(size_t wanted);
    void MarkPastEnd(size_t wanted);

    StreamReadSource& m_Source;
    const uint8_t* m_WindowBegin = nullptr;
    const uint8_t* m_Cursor = nullptr;
    const uint8_t* m_End = nullptr;
    size_t m_WindowPosition = 0;
    size_t m_EndPosition = 0;
    bool m_PastEnd = false;
    ResourceImage* m_ResourceImages[3] = {};
    ResourceImage* m_SelectedImage = nullptr;
};

} // namespace Velto
