/*
 * Memory-backed source and sink: a read window is the rest of the caller's block, while writes
 * grow one owned buffer and record where its data ends.
 */
#include "Runtime/Serialize/StreamByteSource.h"

#include <algorithm>

namespace Velto {

bool MemoryReadSource::GetWindow(size_t position, StreamReadWindow& window)
{
    if (position < m_BasePosition || position >= m_BasePosition + m_Size)
        return false;
    window.begin = m_Data + (position - m_BasePosition);
    window.end = m_Data + m_Size;
    window.position = position;
    return true;
}

void MemoryWriteSink::GetWindow(size_t position, StreamWriteWindow& window)
{
    const size_t offset = position - m_BasePosition;
    // Growth at least doubles, with a minimum of 256: an empty sink asked for offset 0 gets 256
    // bytes, and a 256-byte one asked for offset 300 gets 512.
    if (offset >= m_Buffer.size())
        m_Buffer.resize(std::max<size_t>({offset + 1, m_Buffer.size() * 2, 256}));
    window.begin = m_Buffer.data() + offset;
    window.end = m_Buffer.data() + m_Buffer.size();
    window.position = position;
}

void MemoryWriteSink::SetWrittenEnd(size_t position)
{
    m_Written = std::min(position - m_BasePosition, m_Buffer.size());
}

} // namespace Velto
