/*
 * Keeps a circular doubly linked list with a sentinel head. A link can leave without knowing its
 * list, and an empty list is a head pointing at itself.
 */
#include "Runtime/Graphics/TextureUserLink.h"

namespace Velto {

void TextureUserLink::Unlink()
{
    if (!IsLinked())
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

TextureUserList::TextureUserList()
{
    m_Head.m_Previous = &m_Head;
    m_Head.m_Next = &m_Head;
}

void TextureUserList::Add(TextureUserLink& link)
{
    // Unlinking first keeps a link from sitting in two lists at once.
    link.Unlink();
    link.m_Previous = m_Head.m_Previous;
    link.m_Next = &m_Head;
    m_Head.m_Previous->m_Next = &link;
    m_Head.m_Previous = &link;
}

void TextureUserList::Clear()
{
    while (!IsEmpty())
        m_Head.m_Next->Unlink();
}

} // namespace Velto
