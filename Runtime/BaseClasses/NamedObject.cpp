/*
 * Gives named objects a name string, storing an empty name for null, and serialises that name
 * after the base class's fields.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(NamedObject, ClassKind::Abstract)
VELTO_IMPLEMENT_TRANSFER(NamedObject)

NamedObject::NamedObject(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

void NamedObject::SetName(const char* name)
{
    // Null is stored as an empty name.
    if (name == nullptr)
        name = "";
    // The string is assigned only when the text differs.
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name = name;
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first, so that order shapes the serialised layout.
    Super::Transfer(transfer);
    // The string routine aligns after the characters.
    transfer.Transfer(m_Name, "m_Name", kMetaFlagMarked);
}

} // namespace Velto
