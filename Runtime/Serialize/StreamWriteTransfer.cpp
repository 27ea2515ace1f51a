/*
 * Slow paths of the write transfer: the inline WriteDirect copies into the current sink window,
 * and these fetch the next window, pad to alignment, number references and route streamed bytes to
 * the image. The window starts empty, so the first write asks the sink for one, and the destructor
 * flushes so the sink learns where the data ends.
 */
#include "Runtime/Serialize/StreamWriteTransfer.h"

#include "Runtime/BaseClasses/PersistentObjectServices.h"

#include <algorithm>
#include <limits>

namespace Velto {

StreamWriteTransfer::StreamWriteTransfer(StreamWriteSink& sink, uint32_t options)
    : TransferBase(options), m_Sink(sink), m_WindowPosition(sink.GetStartPosition())
{
}

StreamWriteTransfer::~StreamWriteTransfer()
{
    Flush();
}

void StreamWriteTransfer::Flush()
{
    m_Sink.SetWrittenEnd(GetPosition());
}

void StreamWriteTransfer::NextWindow()
{
    const size_t position = GetPosition();
    StreamWriteWindow window;
    m_Sink.GetWindow(position, window);
    m_WindowBegin = window.begin;
    m_Cursor = window.begin;
    m_End = window.end;
    m_WindowPosition = window.position;
}

void StreamWriteTransfer::WriteAcrossWindows(const uint8_t* data, size_t size)
{
    while (size > 0) {
        // The sink hands out at least one byte, so each pass makes progress.
        if (m_Cursor == m_End)
            NextWindow();
        const size_t piece = std::min(size, static_cast<size_t>(m_End - m_Cursor));
        std::memcpy(m_Cursor, data, piece);
        m_Cursor += piece;
        data += piece;
        size -= piece;
    }
}

void StreamWriteTransfer::Align()
{
    static constexpr uint8_t kZeros[4] = {};
    // Position 13 pads 3 zero bytes; an aligned position pads none.
    const size_t padding = (4 - (GetPosition() & 3)) & 3;
    WriteDirect(kZeros, padding);
}

void StreamWriteTransfer::WriteTypelessData(int32_t byteCount, const void* bytes)
{
    // A zero or negative count writes no bytes but still aligns.
    if (byteCount > 0)
        WriteDirect(bytes, static_cast<size_t>(byteCount));
    Align();
}

void StreamWriteTransfer::TransferReferenceID(InstanceID& instanceID)
{
    SerializedReference reference = {instanceID, 0};
    if (IsSerializingForFile()) {
        if (m_ReferenceConverter != nullptr)
            reference = instanceID != 0 ? m_ReferenceConverter(instanceID, m_ReferenceConverterContext)
                                        : SerializedReference{};
        else
            reference = InstanceIDToSerializedReference(instanceID);
    }
    WriteDirect(&reference.fileID, sizeof(reference.fileID));
    WriteDirect(&reference.pathID, sizeof(reference.pathID));
}

// ---- Streamed-resource image ----

bool StreamWriteTransfer::WriteStreamedResource(const std::vector<uint8_t>& bytes)
{
    if (m_StreamedImage == nullptr)
        return false;
    StreamedResourceImageBytes& image = *m_StreamedImage;
    // Set even on overflow, so the file is still marked as needing its image.
    image.used = true;
    constexpr size_t kLimit = std::numeric_limits<uint32_t>::max();
    uint32_t size = 0;
    uint32_t offset = 0;
    // Checked by subtraction so the sum never wraps; once overflowed the image stays unusable and
    // every later resource writes size 0, offset 0.
    if (image.overflow || bytes.size() > kLimit || image.bytes.size() > kLimit - bytes.size()) {
        image.overflow = true;
    } else {
        size = static_cast<uint32_t>(bytes.size());
        offset = static_cast<uint32_t>(image.bytes.size());
        image.bytes.insert(image.bytes.end(), bytes.begin(), bytes.end());
    }
    WriteDirect(&size, sizeof(size));
    WriteDirect(&offset, sizeof(offset));
    return true;
}

} // namespace Velto
