#pragma once
#include <cstdint>

namespace Velto {

// Meta flags of a serialized field, given by its class's field list. In a type
// tree a child carries its own flags OR its parent's (without
// kMetaFlagAnyChildAligns); during reference remapping the flags in force are
// the OR of every enclosing field's flags. Bits not named here (0x10, 0x20,
// 0x10000 ...) are recorded and carried without effect in the engine.
using TransferMetaFlags = uint32_t;

enum : TransferMetaFlags {
    kNoTransferFlags = 0,
    kMetaFlagMarked = 0x0001,              // recorded only (reference parts, string arrays, colour parts)
    kMetaFlagKeepReference = 0x0002,       // RemapFunctorVectorMap keeps such a reference unchanged
    kMetaFlagClearOnClone = 0x0004,        // cleared by RemapFunctorVectorMap with its flag 4 (cloning)
    kMetaFlagFollowReference = 0x0040,     // IDCollectorFunctor follows such a reference
    kMetaFlagClearIfUnmapped = 0x0080,     // cleared by RemapFunctorVectorMap when not in its table
    kMetaFlagCompactRecord = 0x2000,       // set by the builder on vector, quaternion and colour nodes
    kMetaFlagAlignAfter = 0x4000,          // last field before an alignment point
    kMetaFlagAnyChildAligns = 0x8000,      // some child aligns; never inherited by children
};

// Options word of the streamed transfers. Only kSerializeForFile changes what
// the transfer machinery does; the others are carried for the classes' field lists.
enum : uint32_t {
    kSerializeForFile = 0x00000001,           // references are (file ID, path ID) pairs, not raw instance IDs
    kReadFromSerializedFile = 0x00000100,
    kSerializedFileIsBigEndian = 0x00000200,
    kReadForLoadingThread = 0x00800000,
    kReadFromBuiltinResources = 0x01000000,
};

} // namespace Velto
