/*
 * Registers EditorExtension as a concrete class whose transfer writes and reads only what its
 * Object base transfers.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(EditorExtension, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(EditorExtension)

EditorExtension::EditorExtension(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

template<class TransferFunction>
void EditorExtension::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

} // namespace Velto
