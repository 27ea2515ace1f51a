/*
 * Walks object references depth first and adds each one reached through a followed reference to
 * the caller's set once. Each newly collected object then transfers its own references into a
 * fresh remap transfer, which calls back into this same collector.
 */
#include "Runtime/Serialize/IDCollectorFunctor.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace Velto {

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID instanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kMetaFlagFollowReference) == 0)
        return instanceID;
    Object* const object = PPtrToObject(instanceID);
    if (object == nullptr)
        return instanceID;
    // The second member of the insert result is false for an ID already in the set, so revisits
    // stop here and reference cycles end.
    if (!m_Collected.insert(instanceID).second)
        return instanceID;
    ReferenceRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    object->TransferRemapPPtrs(transfer);
    return instanceID;
}

void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected)
{
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaFlagFollowReference);
}

} // namespace Velto
