#include "Runtime/BaseClasses/TaggedObjectPointer.h"

#include "Runtime/BaseClasses/PPtr.h"

namespace Velto {

Object* TaggedObjectPointer::ResolveInstanceID()
{
    const uintptr_t unresolved = m_Word;
    Object* const object = PPtrToObject(GetInstanceID());
    // A load activates what it reads, and a repair there may set this very
    // word (a link of damaged data cut): the newer value stands.
    if (m_Word != unresolved)
        return Resolve();
    m_Word = reinterpret_cast<uintptr_t>(object);
    return object;
}

Object* ResolveTaggedObjectPointer(TaggedObjectPointer& word)
{
    return word.Resolve();
}

} // namespace Velto
