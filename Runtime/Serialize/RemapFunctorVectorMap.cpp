/*
 * Remaps object references through an (old, new) instance ID table that is sorted by old ID.
 * RemapObjectReferences wraps the table in a RemapFunctorVectorMap and drives a write-back
 * ReferenceRemapTransfer over the object. The transfer asks the functor for each reference's new
 * ID and stores the answer.
 */
#include "Runtime/Serialize/RemapFunctorVectorMap.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

#include <algorithm>

namespace Velto {

const InstanceID* FindInInstanceIDVectorMap(const InstanceIDVectorMap& table, InstanceID oldID)
{
    const auto found = std::lower_bound(table.begin(), table.end(), oldID,
                                        [](const std::pair<InstanceID, InstanceID>& entry, InstanceID id) {
                                            return entry.first < id;
                                        });
    return found != table.end() && found->first == oldID ? &found->second : nullptr;
}

// The checks run in priority order. With kClearFlaggedReferences set, clear-on-clone wins even
// over keep-reference. A hit in the table wins over both unmapped rules: a reference marked
// kMetaFlagClearIfUnmapped but present in the table gets its mapped ID, not 0.
InstanceID RemapFunctorVectorMap::GenerateInstanceID(InstanceID instanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kMetaFlagClearOnClone) != 0 && (m_Flags & kClearFlaggedReferences) != 0)
        return 0;
    if ((metaFlags & kMetaFlagKeepReference) != 0)
        return instanceID;
    if (const InstanceID* const mapped = FindInInstanceIDVectorMap(m_Table, instanceID))
        return *mapped;
    if ((metaFlags & kMetaFlagClearIfUnmapped) != 0)
        return 0;
    if ((m_Flags & kClearReferencesOutsideFiles) != 0 && GetPathNameOfPersistentObject(instanceID).empty())
        return 0;
    return instanceID;
}

void RemapObjectReferences(Object& object, const InstanceIDVectorMap& table, uint32_t functorFlags)
{
    RemapFunctorVectorMap functor(table, functorFlags);
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    object.TransferRemapPPtrs(transfer);
}

} // namespace Velto
