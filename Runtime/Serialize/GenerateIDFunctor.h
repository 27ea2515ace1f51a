#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

namespace Velto {

// Receives every object reference that a ReferenceRemapTransfer visits,
// with the meta flags in force for it, and answers the instance ID to store.
class GenerateIDFunctor {
public:
    virtual ~GenerateIDFunctor() = default;
    virtual InstanceID GenerateInstanceID(InstanceID instanceID, TransferMetaFlags metaFlags) = 0;
};

} // namespace Velto
