/*
 * Registers PreloadData as a concrete object class and serializes its asset list after the base
 * NamedObject fields.
 */
#include "Runtime/Misc/PreloadData.h"

#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(PreloadData, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(PreloadData)

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

} // namespace Velto
