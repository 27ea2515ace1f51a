#include "Runtime/Serialize/StreamReadTransfer.h"

#include "Runtime/BaseClasses/PersistentObjectServices.h"

#include <algorithm>

namespace Velto {

StreamReadTransfer::StreamReadTransfer(StreamReadSource& source, uint32_t options)
    : TransferBase(options), m_Source(source), m_WindowPosition(source.GetStartPosition()),
      m_EndPosition(source.GetEndPosition())
{
}

bool StreamReadTransfer::NextWindow()
{
    if (m_PastEnd)
        return false;
    const size_t position = GetPosition();
    StreamReadWindow window;
    if (position >= m_EndPosition || !m_Source.GetWindow(position, window) || window.begin == window.end) {
        MarkPastEnd();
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
        if (m_Cursor == m_End && !NextWindow()) {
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
        if (m_Cursor == m_End && !NextWindow())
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
    if (count >= 0 && !m_PastEnd) {
        const size_t position = GetPosition();
        const size_t left = position < m_EndPosition ? m_EndPosition - position : 0;
        if (static_cast<size_t>(count) <= left)
            return true;
    }
    if (count == 0)
        return true;
    MarkPastEnd();
    return false;
}

void StreamReadTransfer::MarkPastEnd()
{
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

} // namespace Velto
