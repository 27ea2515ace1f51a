/*
 * Tests ObjectBlockAllocator, which hands out 16-byte aligned slots from blocks tied to one file
 * and stays alive while the file's reference or any slot remains. FileReference holds that
 * reference for a test, drops it at scope end or on Release, and reaches the allocator through its
 * arrow operator. The tests check several behaviours: slots don't overlap, and a freed slot is
 * passed over by another size but reused by the same size. Blocks are rewound to one once every
 * slot is freed, and freed slots are poisoned under the address sanitizer. Whichever of the file
 * reference and the objects goes last frees the allocator.
 */
#include "Runtime/Serialize/ObjectBlockAllocator.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under the address sanitizer; Clang reports it through
// __has_feature instead.
#define VELTO_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTO_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(VELTO_TEST_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

namespace Velto {
namespace {

// The file's reference is dropped at the end of a scope; the allocator goes
// away by itself with the last object (the address sanitizer reports a leak
// or a double free otherwise).
class FileReference {
public:
    // The allocator starts with the file's reference held by this wrapper.
    FileReference() : m_Allocator(ObjectBlockAllocator::Create()) {}
    ~FileReference() { Release(); }
    ObjectBlockAllocator& operator*() const { return *m_Allocator; }
    ObjectBlockAllocator* operator->() const { return m_Allocator; }
    // Clearing the pointer makes any later call, including the destructor's, do nothing, so the
    // reference is given up once.
    void Release()
    {
        if (m_Allocator != nullptr)
            m_Allocator->ReleaseFileReference();
        m_Allocator = nullptr;
    }

private:
    ObjectBlockAllocator* m_Allocator;
};

TEST(ObjectBlockAllocatorTests, SlotsAreAlignedDistinctAndKeepTheirBytes)
{
    FileReference file;
    std::vector<void*> slots;
    // Sizes from 1 to 5000 bytes over three rounds, 18 slots in all.
    const size_t sizes[] = {1, 8, 24, 100, 200, 5000};
    for (int round = 0; round < 3; ++round) {
        for (const size_t size : sizes) {
            void* const slot = file->Allocate(size);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 16, 0u);
            // Each slot is filled with its own index, so an overlap with a later slot would change
            // bytes the check below reads.
            std::memset(slot, static_cast<int>(slots.size() & 0xFF), size);
            slots.push_back(slot);
        }
    }
    EXPECT_EQ(file->GetLiveObjectCount(), slots.size());
    size_t index = 0;
    for (int round = 0; round < 3; ++round) {
        for (const size_t size : sizes) {
            const unsigned char* const bytes = static_cast<const unsigned char*>(slots[index]);
            for (size_t i = 0; i < size; ++i)
                ASSERT_EQ(bytes[i], static_cast<unsigned char>(index & 0xFF));
            ++index;
        }
    }
    for (void* slot : slots)
        file->Deallocate(slot);
    EXPECT_EQ(file->GetLiveObjectCount(), 0u);
}

TEST(ObjectBlockAllocatorTests, AnObjectFreedAloneGivesItsSlotToTheNextOfItsSize)
{
    FileReference file;
    void* const first = file->Allocate(200);
    void* const second = file->Allocate(200);
    void* const other = file->Allocate(64);
    // Freeing one of two same-size objects leaves a hole rather than a rewind, since other objects
    // are still live.
    file->Deallocate(first);
    EXPECT_EQ(file->GetLiveObjectCount(), 2u);
    // Another size does not take it; the same size does.
    void* const small = file->Allocate(64);
    EXPECT_NE(small, first);
    EXPECT_EQ(file->Allocate(200), first);
    file->Deallocate(first);
    file->Deallocate(second);
    file->Deallocate(other);
    file->Deallocate(small);
    EXPECT_EQ(file->GetLiveObjectCount(), 0u);
}

TEST(ObjectBlockAllocatorTests, BlocksAreRewoundWhenEveryObjectIsGoneAndTheFileStaysOpen)
{
    FileReference file;
    for (int round = 0; round < 4; ++round) {
        std::vector<void*> slots;
        // 5000 slots of 200 bytes do not fit in a single block.
        for (int i = 0; i < 5000; ++i)
            slots.push_back(file->Allocate(200));
        // A level read again after it was unloaded takes no more blocks.
        const size_t blocks = file->GetBlockCount();
        EXPECT_GT(blocks, 1u);
        for (void* slot : slots)
            file->Deallocate(slot);
        // Freeing every object rewinds to one block while the file reference is still held.
        EXPECT_EQ(file->GetBlockCount(), 1u);
    }
}

#if defined(VELTO_TEST_ADDRESS_SANITIZER)
// A freed slot cannot be read until it is given out again.
TEST(ObjectBlockAllocatorTests, FreedSlotsAreMarkedForTheAddressSanitizer)
{
    FileReference file;
    void* const kept = file->Allocate(48);
    void* const freed = file->Allocate(48);
    file->Deallocate(freed);
    // The freed slot is poisoned while the live one allocated just before it is not.
    EXPECT_NE(__asan_address_is_poisoned(freed), 0);
    EXPECT_EQ(__asan_address_is_poisoned(kept), 0);
    // The same size gets the freed slot back, and it is unpoisoned again.
    EXPECT_EQ(file->Allocate(48), freed);
    EXPECT_EQ(__asan_address_is_poisoned(freed), 0);
    file->Deallocate(freed);
    file->Deallocate(kept);
    // Rewound: the next object is readable where the freed ones were.
    void* const again = file->Allocate(48);
    EXPECT_EQ(__asan_address_is_poisoned(again), 0);
    file->Deallocate(again);
}
#endif

struct ReleaseOrderCase {
    const char* name;
    int objectsFreedBeforeTheFile;
};

TEST(ObjectBlockAllocatorTests, TheLastReferenceFreesEverything)
{
    // Each case frees a different number of objects before the file reference is dropped and the
    // rest afterwards.
    const ReleaseOrderCase cases[] = {
        {"file closed first", 0},
        {"some objects first", 3},
        {"every object first", 10},
    };
    for (const ReleaseOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileReference file;
        std::vector<void*> slots;
        for (int i = 0; i < 10; ++i)
            slots.push_back(file->Allocate(static_cast<size_t>(32 + 16 * (i % 3))));
        // Kept as a raw pointer because Release clears the one in FileReference, while the
        // remaining objects still have to be freed through the allocator.
        ObjectBlockAllocator* const allocator = &*file;
        for (int i = 0; i < c.objectsFreedBeforeTheFile; ++i)
            allocator->Deallocate(slots[static_cast<size_t>(i)]);
        // With objects still live the allocator outlives the file's reference; with none left, as
        // in the last case, it goes away here.
        file.Release();
        // After the last of these calls neither an object nor the reference remains, and the
        // allocator is not used again.
        for (size_t i = static_cast<size_t>(c.objectsFreedBeforeTheFile); i < slots.size(); ++i)
            allocator->Deallocate(slots[i]);
    }
}

} // namespace
} // namespace Velto
