/*
 * Implements a byte stream over one buffer, with separate read and write positions. An owned
 * buffer starts empty or zero-filled, and Grow replaces it with a larger copy whenever a store
 * would reach its capacity. A caller's buffer is only read. Reads are bounded by GetReadableSize,
 * so an owned stream reads only bytes already written. The typed reads and stores are thin
 * wrappers over ReadBuffer and StoreBuffer.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Velto {

MemoryStream::MemoryStream(const uint8_t* data, uint64_t size)
{
    if (data != nullptr) {
        // Only read: the const is never cast away for a write (stores are refused).
        m_Buffer = const_cast<uint8_t*>(data);
        m_Capacity = size;
        m_OwnsBuffer = false;
        return;
    }
    // Null data with size 0 gives an owned stream with no buffer; the first store allocates it
    // through Grow.
    if (size == 0)
        return;
    if (size > kMaxSize) {
        VELTO_ERROR("MemoryStream: %llu bytes pass the largest stream size; the stream starts empty",
                    static_cast<unsigned long long>(size));
        return;
    }
    // The parentheses zero the bytes. A failed allocation leaves capacity 0 with no message, and
    // later stores try to grow again.
    m_Buffer = new (std::nothrow) uint8_t[size]();
    m_Capacity = m_Buffer != nullptr ? size : 0;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        delete[] m_Buffer;
}

// ---- Reading ----

bool MemoryStream::ReadBuffer(void* destination, uint64_t size)
{
    const uint64_t readable = GetReadableSize();
    // The check subtracts instead of adding, so nothing wraps. With 10 readable bytes, position 8
    // and size 4, 8 > 10 - 4 refuses the read and the position stays at 8.
    if (size > readable || m_ReadPosition > readable - size)
        return false;
    if (size > 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
    return true;
}

template<class T>
T MemoryStream::ReadValue()
{
    T value {};
    // A refused read gives a value-initialized T, which is 0 for every numeric type used here.
    if (!ReadBuffer(&value, sizeof(T)))
        return T {};
    return value;
}

uint8_t MemoryStream::ReadByte() { return ReadValue<uint8_t>(); }
uint16_t MemoryStream::ReadWord() { return ReadValue<uint16_t>(); }
uint32_t MemoryStream::ReadDword() { return ReadValue<uint32_t>(); }
float MemoryStream::ReadFloat() { return ReadValue<float>(); }
double MemoryStream::ReadDouble() { return ReadValue<double>(); }

// ---- Storing ----

bool MemoryStream::Grow(uint64_t size)
{
    // size: the bytes about to be stored; the position is already checked.
    uint64_t capacity = m_Capacity + (size > kGrowStep ? 2 * size : kGrowStep);
    // Grow adds 4096 bytes, or twice the store size when that is larger, then caps at kMaxSize but
    // never goes below what the store needs. From capacity 4096 with 4096 bytes written, storing
    // 5000 bytes gives 4096 + 10000 = 14096.
    capacity = std::max(std::min(capacity, kMaxSize), m_WritePosition + size);
    uint8_t* const buffer = new (std::nothrow) uint8_t[capacity];
    if (buffer == nullptr) {
        VELTO_ERROR("MemoryStream: could not allocate %llu bytes; nothing stored",
                    static_cast<unsigned long long>(capacity));
        return false;
    }
    if (m_WritePosition > 0)
        std::memcpy(buffer, m_Buffer, m_WritePosition);
    std::memset(buffer + m_WritePosition, 0, capacity - m_WritePosition);
    delete[] m_Buffer;
    m_Buffer = buffer;
    m_Capacity = capacity;
    return true;
}

bool MemoryStream::StoreBuffer(const void* source, uint64_t size)
{
    if (!m_OwnsBuffer) {
        if (!m_ReportedReadOnly) {
            m_ReportedReadOnly = true;
            VELTO_ERROR("MemoryStream: the stream reads the caller's data and cannot be written to");
        }
        return false;
    }
    // Comparing against kMaxSize minus size keeps the sum from wrapping.
    if (size > kMaxSize || m_WritePosition > kMaxSize - size) {
        VELTO_ERROR("MemoryStream: storing %llu bytes would pass the largest stream size; nothing stored",
                    static_cast<unsigned long long>(size));
        return false;
    }
    // The stream grows when the store would reach the capacity, not only when it would pass it.
    if (m_WritePosition + size >= m_Capacity && !Grow(size))
        return false;
    if (size > 0)
        std::memcpy(m_Buffer + m_WritePosition, source, size);
    m_WritePosition += size;
    return true;
}

template<class T>
PhysicsStream& MemoryStream::StoreValue(T value)
{
    // The result of StoreBuffer is dropped so the calls can chain; a failed store leaves the write
    // position unchanged.
    StoreBuffer(&value, sizeof value);
    return *this;
}

PhysicsStream& MemoryStream::StoreByte(uint8_t value) { return StoreValue(value); }
PhysicsStream& MemoryStream::StoreWord(uint16_t value) { return StoreValue(value); }
PhysicsStream& MemoryStream::StoreDword(uint32_t value) { return StoreValue(value); }
PhysicsStream& MemoryStream::StoreFloat(float value) { return StoreValue(value); }
PhysicsStream& MemoryStream::StoreDouble(double value) { return StoreValue(value); }

} // namespace Velto
