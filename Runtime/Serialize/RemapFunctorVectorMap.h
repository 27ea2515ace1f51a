#pragma once
#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Velto {

class Object;

// (old instance ID, new instance ID) pairs sorted by old ID, old IDs unique;
// looked up by binary search.
using InstanceIDVectorMap = std::vector<std::pair<InstanceID, InstanceID>>;

// The new ID of oldID, or null when the table does not hold it.
const InstanceID* FindInInstanceIDVectorMap(const InstanceIDVectorMap& table, InstanceID oldID);

// Replaces references through an InstanceIDVectorMap. Its flags:
//   kClearReferencesOutsideFiles (1): an unmapped reference to an object that
//     belongs to no file is cleared;
//   kClearFlaggedReferences (4): references with kMetaFlagClearOnClone are cleared.
// References marked kMetaFlagKeepReference stay; unmapped ones marked
// kMetaFlagClearIfUnmapped are cleared. Cloning uses flags 6.
class RemapFunctorVectorMap : public GenerateIDFunctor {
public:
    enum : uint32_t {
        kClearReferencesOutsideFiles = 1,
        kClearFlaggedReferences = 4,
    };

    RemapFunctorVectorMap(const InstanceIDVectorMap& table, uint32_t flags) : m_Table(table), m_Flags(flags) {}

    InstanceID GenerateInstanceID(InstanceID instanceID, TransferMetaFlags metaFlags) override;

private:
    const InstanceIDVectorMap& m_Table;
    uint32_t m_Flags;
};

// Replaces every reference of the object by the functor's answer.
void RemapObjectReferences(Object& object, const InstanceIDVectorMap& table, uint32_t functorFlags);

} // namespace Velto
