#include "Runtime/BaseClasses/TaggedObjectPointer.h"

#include "Runtime/BaseClasses/PPtr.h"

namespace Velto {

Object* TaggedObjectPointer::ResolveInstanceID()
{
    Object* const object = PPtrToObject(GetInstanceID());
    m_Word = reinterpret_cast<uintptr_t>(object);
    return object;
}

Object* ResolveTaggedObjectPointer(TaggedObjectPointer& word)
{
    return word.Resolve();
}

} // namespace Velto
