/*
 * Slow paths of the read transfer. The inline ReadDirect copies within the current window, and
 * these fetch the next window, skip, align and stop for good at the end of the readable range.
 * After that the window stays empty, so later reads zero-fill, and the source hears of it once.
 * Resource-image fields resolve against the image SelectResourceImage chose:
 * ReadResourceImageArray clears that choice, and GetStreamedResourceInfo keeps it.
 */
#include "Runtime/Serialize/StreamReadTransfer.h"

#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

// The window starts empty at the source's start position, so the first read goes through
// NextWindow.
StreamReadTransfer::StreamReadTransfer(StreamReadSource& source, uint32_t options)
    : TransferBase(options), m_Source(source), m_WindowPosition(source.GetStartPosition()),
      m_EndPosition(source.GetEndPosition())
{
}

bool StreamReadTransfer::NextWindow(size_t wanted)
{
    if (m_PastEnd)
        return false;
    const size_t position = GetPosition();
    StreamReadWindow window;
    if (position >= m_EndPosition || !m_Source.GetWindow(position, window) || window.begin == window.end) {
        MarkPastEnd(wanted);
        return false;
    }
    // Never read beyond the readable range, even where the source has more.
    const size_t available = std::min(static_cast<size_t>(window.end - window.begin), m_EndPosition - position);
    m_WindowBegin = window.begin;
    m_Cursor = window.begin;
    m_End = window.begin + available;
    m_WindowPosition = window.position;
    return true;
}

void StreamReadTransfer::ReadAcrossWindows(uint8_t* data, size_t size)
{
    while (size > 0) {
        // On failure the bytes already copied stay and the rest of data is zeroed, so a value that
        // straddles the end reads its tail as zeros.
        if (m_Cursor == m_End && !NextWindow(size)) {
            std::memset(data, 0, size);
            return;
        }
        const size_t piece = std::min(size, static_cast<size_t>(m_End - m_Cursor));
        std::memcpy(data, m_Cursor, piece);
        m_Cursor += piece;
        data += piece;
        size -= piece;
    }
}

void StreamReadTransfer::Skip(size_t size)
{
    while (size > 0) {
        // Past the end Skip just stops; MarkPastEnd has already reported it.
        if (m_Cursor == m_End && !NextWindow(size))
            return;
        const size_t piece = std::min(size, static_cast<size_t>(m_End - m_Cursor));
        m_Cursor += piece;
        size -= piece;
    }
}

void StreamReadTransfer::Align()
{
    if (m_PastEnd)
        return;
    // Pads to the next multiple of 4: position 13 gives (4 - 1) & 3 = 3 bytes, reaching 16;
    // position 16 gives 0.
    Skip((4 - (GetPosition() & 3)) & 3);
}

void StreamReadTransfer::ReadTypelessData(int32_t byteCount, void* buffer)
{
    if (byteCount <= 0)
        return;
    if (buffer != nullptr)
        ReadDirect(buffer, static_cast<size_t>(byteCount));
    else
        Skip(static_cast<size_t>(byteCount));
    Align();
}

bool StreamReadTransfer::AcceptCount(int32_t count)
{
    // Example: count 10 with 6 bytes left fails and reports a 10-byte read; a negative count
    // reports 0 bytes.
    if (count >= 0 && !m_PastEnd) {
        const size_t position = GetPosition();
        const size_t left = position < m_EndPosition ? m_EndPosition - position : 0;
        if (static_cast<size_t>(count) <= left)
            return true;
    }
    // A zero count needs no bytes, so it passes even at or past the end.
    if (count == 0)
        return true;
    MarkPastEnd(count > 0 ? static_cast<size_t>(count) : 0);
    return false;
}

void StreamReadTransfer::MarkPastEnd(size_t wanted)
{
    if (m_PastEnd)
        return;
    // The source hears of only the first failure, at the position where reading stopped.
    m_Source.ReportReadPastEnd(GetPosition(), wanted);
    // Nothing more is read: with an empty window every later read takes the
    // slow path, which yields zeros.
    m_WindowPosition = GetPosition();
    m_WindowBegin = m_Cursor = m_End = nullptr;
    m_PastEnd = true;
}

void StreamReadTransfer::TransferReferenceID(InstanceID& instanceID)
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    ReadDirect(&fileID, sizeof(fileID));
    ReadDirect(&pathID, sizeof(pathID));
    if (IsSerializingForFile())
        instanceID = SerializedReferenceToInstanceID(fileID, pathID);
    else
        instanceID = fileID;
}

// ---- Resource images ----

void StreamReadTransfer::SetResourceImages(ResourceImage* const* images, int count)
{
    // Entries at or past count are null, and so are all of them when images is null.
    for (int i = 0; i < kResourceImageKindCount; ++i)
        m_ResourceImages[i] = images != nullptr && i < count ? images[i] : nullptr;
}

void StreamReadTransfer::SelectResourceImage(int kind)
{
    m_SelectedImage = kind >= 0 && kind < kResourceImageKindCount ? m_ResourceImages[kind] : nullptr;
}

const uint8_t* StreamReadTransfer::GetResourceImageData(uint32_t offset, uint32_t size)
{
    if (m_SelectedImage == nullptr || m_SelectedImage->GetData() == nullptr) {
        const std::string path = m_Source.GetPathName();
        VELTO_ERROR("Resource image for '%s' couldn't be loaded!", path.c_str());
        return nullptr;
    }
    const uint32_t imageSize = m_SelectedImage->GetSize();
    // Written as a subtraction so that offset + size cannot wrap in 32 bits: with 100 bytes,
    // offset 90 and size 20 give 20 > 10 and are rejected.
    if (offset > imageSize || size > imageSize - offset) {
        VELTO_ERROR("Resource image '%s' holds %u bytes; %u bytes at offset %u lie outside it",
                    m_SelectedImage->GetPath().c_str(), imageSize, size, offset);
        return nullptr;
    }
    return m_SelectedImage->GetData() + offset;
}

const uint8_t* StreamReadTransfer::ReadResourceImageArray(uint32_t& outSize)
{
    uint32_t size = 0;
    uint32_t offset = 0;
    ReadDirect(&size, sizeof(size));
    ReadDirect(&offset, sizeof(offset));
    // A size of 0 asks for no data and logs nothing; the selection is cleared even when the lookup
    // fails.
    const uint8_t* const data = size != 0 ? GetResourceImageData(offset, size) : nullptr;
    m_SelectedImage = nullptr;
    outSize = data != nullptr ? size : 0;
    return data;
}

bool StreamReadTransfer::GetStreamedResourceInfo(StreamedResource& outResource)
{
    if (m_SelectedImage == nullptr)
        return false;
    // Same order as the array form: size first, then offset.
    ReadDirect(&outResource.size, sizeof(outResource.size));
    ReadDirect(&outResource.offset, sizeof(outResource.offset));
    outResource.path = m_SelectedImage->GetPath();
    return true;
}

} // namespace Velto
