/*
 * Hands each object reference met in a transfer to a GenerateIDFunctor, along with the meta flags
 * in force, and stores the functor's returned ID back into the reference only when write-back is
 * enabled.
 */
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

ReferenceRemapTransfer::ReferenceRemapTransfer(uint32_t options, bool writeBack)
    : TransferBase(options), m_WriteBack(writeBack)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(kNoTransferFlags);
}

void ReferenceRemapTransfer::TransferReferenceID(InstanceID& instanceID)
{
    VELTO_ASSERT(m_Functor != nullptr, "set a GenerateIDFunctor before remapping references");
    if (m_Functor == nullptr)
        return;
    // Without write-back the functor still sees every reference; only its result is dropped.
    const InstanceID result = m_Functor->GenerateInstanceID(instanceID, GetMetaFlags());
    if (m_WriteBack)
        instanceID = result;
}

void ReferenceRemapTransfer::TransferPPtr(InstanceID& instanceID, const char*, TransferMetaFlags flags)
{
    // Only non-empty flags are pushed, and they are popped right after this one reference.
    if (flags != kNoTransferFlags) {
        PushMetaFlags(flags);
        TransferReferenceID(instanceID);
        PopMetaFlags();
    } else {
        TransferReferenceID(instanceID);
    }
}

} // namespace Velto
