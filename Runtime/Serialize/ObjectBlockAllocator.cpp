#include "Runtime/Serialize/ObjectBlockAllocator.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define VELTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTO_ADDRESS_SANITIZER 1
#endif
#endif

// Under the address sanitizer a freed slot is marked unreadable until it is given out again.
#if defined(VELTO_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define VELTO_POISON_SLOT(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VELTO_UNPOISON_SLOT(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VELTO_POISON_SLOT(address, size) ((void)(address), (void)(size))
#define VELTO_UNPOISON_SLOT(address, size) ((void)(address), (void)(size))
#endif

namespace Velto {

namespace {

// 256 KB blocks: a level of 10,000 game objects takes about a dozen.
constexpr size_t kArenaBlockSize = 0x40000;
// The slot's size sits in front of it; 16 bytes keep the object aligned as the heap would.
constexpr size_t kSlotHeader = 16;

size_t& SlotSizeOf(void* slot)
{
    return *reinterpret_cast<size_t*>(static_cast<unsigned char*>(slot) - kSlotHeader);
}

} // namespace

ObjectBlockAllocator* ObjectBlockAllocator::Create()
{
    return new ObjectBlockAllocator();
}

ObjectBlockAllocator::ObjectBlockAllocator() : m_Arena(kArenaBlockSize)
{
}

void* ObjectBlockAllocator::Allocate(size_t size)
{
    size = (size + kSlotHeader - 1) & ~(kSlotHeader - 1);
    Mutex::AutoLock lock(m_Mutex);
    for (auto& [slotSize, slots] : m_FreeSlots) {
        if (slotSize != size || slots.empty())
            continue;
        void* const slot = slots.back();
        slots.pop_back();
        VELTO_UNPOISON_SLOT(slot, size);
        ++m_LiveObjects;
        return slot;
    }
    unsigned char* const memory = static_cast<unsigned char*>(m_Arena.Allocate(kSlotHeader + size, kSlotHeader));
    if (memory == nullptr)
        return nullptr;
    // A rewound block may still carry the marks of the objects freed from it.
    VELTO_UNPOISON_SLOT(memory, kSlotHeader + size);
    void* const slot = memory + kSlotHeader;
    SlotSizeOf(slot) = size;
    ++m_LiveObjects;
    return slot;
}

void ObjectBlockAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    bool last = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        const size_t size = SlotSizeOf(pointer);
        VELTO_POISON_SLOT(pointer, size);
        --m_LiveObjects;
        if (m_LiveObjects == 0 && m_FileReference) {
            // Everything read so far is gone: the next objects start over.
            m_FreeSlots.clear();
            m_Arena.Release(false);
        } else if (m_LiveObjects == 0) {
            last = true;
        } else {
            auto found = m_FreeSlots.begin();
            while (found != m_FreeSlots.end() && found->first != size)
                ++found;
            if (found == m_FreeSlots.end())
                found = m_FreeSlots.emplace(m_FreeSlots.end(), size, std::vector<void*>());
            found->second.push_back(pointer);
        }
    }
    if (last)
        delete this;
}

void ObjectBlockAllocator::ReleaseFileReference()
{
    bool last = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_FileReference = false;
        last = m_LiveObjects == 0;
    }
    if (last)
        delete this;
}

size_t ObjectBlockAllocator::GetLiveObjectCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_LiveObjects;
}

size_t ObjectBlockAllocator::GetBlockCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Arena.GetBlockCount();
}

} // namespace Velto
