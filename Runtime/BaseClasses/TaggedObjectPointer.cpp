#include "Runtime/BaseClasses/TaggedObjectPointer.h"

#include "Runtime/BaseClasses/PPtr.h"

namespace Velto {

Object* TaggedObjectPointer::Resolve()
{
    if ((m_Word & 1) == 0)
        return reinterpret_cast<Object*>(m_Word);
    Object* const object = PPtrToObject(GetInstanceID());
    m_Word = reinterpret_cast<uintptr_t>(object);
    return object;
}

Object* ResolveTaggedObjectPointer(TaggedObjectPointer& word)
{
    return word.Resolve();
}

} // namespace Velto
