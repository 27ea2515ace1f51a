#pragma once
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <cstddef>
#include <cstdint>

namespace Velto {

// The in-memory byte stream that mesh cooking writes and physics mesh
// creation reads. Made empty (null data) it owns a buffer that grows as bytes
// are stored; made over caller data it reads that data and refuses stores.
// Reads never go past the bytes written (or the caller's data): a read that
// would is refused whole, leaving the destination untouched, and a typed read
// then gives 0. Grown space is zero-filled. Bounds are 64-bit and checked
// for overflow; a stream holds at most kMaxSize bytes. Main thread.
class MemoryStream final : public PhysicsStream {
public:
    static constexpr uint64_t kMaxSize = 0x7FFFFFFFu;
    static constexpr uint64_t kGrowStep = 4096;

    // data null: an owned buffer of size bytes; else a read-only view of them.
    MemoryStream(const uint8_t* data, uint64_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t ReadByte() override;
    uint16_t ReadWord() override;
    uint32_t ReadDword() override;
    float ReadFloat() override;
    double ReadDouble() override;
    bool ReadBuffer(void* destination, uint64_t size) override;

    PhysicsStream& StoreByte(uint8_t value) override;
    PhysicsStream& StoreWord(uint16_t value) override;
    PhysicsStream& StoreDword(uint32_t value) override;
    PhysicsStream& StoreFloat(float value) override;
    PhysicsStream& StoreDouble(double value) override;
    bool StoreBuffer(const void* source, uint64_t size) override;

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    uint64_t GetReadPosition() const { return m_ReadPosition; }
    uint64_t GetWritePosition() const { return m_WritePosition; }
    uint64_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Buffer; }
    // Bytes a read may reach: the written ones, or all of the caller's data.
    uint64_t GetReadableSize() const { return m_OwnsBuffer ? m_WritePosition : m_Capacity; }

private:
    template<class T>
    T ReadValue();
    template<class T>
    PhysicsStream& StoreValue(T value);
    bool Grow(uint64_t size);

    uint8_t* m_Buffer = nullptr;
    uint64_t m_ReadPosition = 0;
    uint64_t m_WritePosition = 0;
    uint64_t m_Capacity = 0;
    bool m_OwnsBuffer = true;
    bool m_ReportedReadOnly = false;
};

} // namespace Velto
