#pragma once
#include <cstddef>

namespace Velto {

// Intrusive doubly linked list node: two links and the object the node stands
// for. A node in no list has null links. A list head (List) is a node linked
// to itself when the list is empty; its next is the first element, its
// previous the last. Nodes unlink themselves when they go away, so an object
// that owns a node may be destroyed while it is listed.
template<class T>
class ListNode {
public:
    explicit ListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~ListNode() { Unlink(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    bool IsInList() const { return m_Prev != nullptr; }
    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }

    // Joins the neighbours and clears the links; nothing when not linked.
    void Unlink()
    {
        if (m_Prev == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Links node just before this one (unlinking it from its list first). On a
    // list head this appends at the end.
    void InsertBefore(ListNode& node)
    {
        node.Unlink();
        node.m_Prev = m_Prev;
        node.m_Next = this;
        m_Prev->m_Next = &node;
        m_Prev = &node;
    }
    // The same, but nothing when node is this node.
    void InsertNodeBefore(ListNode& node)
    {
        if (&node != this)
            InsertBefore(node);
    }
    // Moves the elements of another list, in order, to just before this node
    // (on a list head: to the end of that list).
    template<class ListType>
    void InsertListBefore(ListType& other)
    {
        while (!other.IsEmpty())
            InsertBefore(*other.First());
    }

private:
    template<class>
    friend class List;

    ListNode* m_Prev = nullptr;
    ListNode* m_Next = nullptr;
    T* m_Owner;
};

// The head of an intrusive list of ListNode<T>. Not movable: the empty head
// points at itself. Destroying a head cuts its elements loose (their links
// are cleared).
template<class T>
class List {
public:
    using Node = ListNode<T>;

    List()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    ~List() { ClearList(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }
    Node* First() const { return IsEmpty() ? nullptr : m_Root.m_Next; }
    Node* Last() const { return IsEmpty() ? nullptr : m_Root.m_Prev; }
    // The element after node, or null at the end.
    Node* Next(const Node* node) const { return node->m_Next != &m_Root ? node->m_Next : nullptr; }

    // The head node: inserting before it appends.
    Node& GetHead() { return m_Root; }
    void PushBack(Node& node) { m_Root.InsertBefore(node); }
    // Exchanges the elements of two lists.
    void SwapLists(List& other)
    {
        Node* const first = m_Root.m_Next;
        Node* const last = m_Root.m_Prev;
        Node* const otherFirst = other.m_Root.m_Next;
        Node* const otherLast = other.m_Root.m_Prev;
        const bool wasEmpty = IsEmpty();
        const bool otherWasEmpty = other.IsEmpty();
        Relink(otherWasEmpty, otherFirst, otherLast);
        other.Relink(wasEmpty, first, last);
    }
    // Clears the links of every element, then empties the list.
    void ClearList()
    {
        Node* node = m_Root.m_Next;
        while (node != &m_Root) {
            Node* const next = node->m_Next;
            node->m_Prev = nullptr;
            node->m_Next = nullptr;
            node = next;
        }
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    size_t CountList() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }

private:
    void Relink(bool empty, Node* first, Node* last)
    {
        if (empty) {
            m_Root.m_Prev = &m_Root;
            m_Root.m_Next = &m_Root;
            return;
        }
        m_Root.m_Next = first;
        m_Root.m_Prev = last;
        first->m_Prev = &m_Root;
        last->m_Next = &m_Root;
    }

    Node m_Root;
};

// Walks a list while elements are removed (or destroyed) and added during the
// walk. Construction moves every element into the iterator's own head; Next
// takes the first remaining element, links it back at the end of the source
// list and makes it current. An element unlinked before it was reached is not
// visited; elements added to the source meanwhile are not visited either.
// Elements not reached when the iterator goes away return to the source.
template<class T>
class SafeListIterator {
public:
    explicit SafeListIterator(List<T>& list) : m_Source(list) { m_Remaining.SwapLists(list); }
    ~SafeListIterator() { m_Source.GetHead().InsertListBefore(m_Remaining); }
    SafeListIterator(const SafeListIterator&) = delete;
    SafeListIterator& operator=(const SafeListIterator&) = delete;

    bool Next()
    {
        ListNode<T>* const node = m_Remaining.First();
        if (node == nullptr) {
            m_Current = nullptr;
            return false;
        }
        m_Source.PushBack(*node);
        m_Current = node;
        return true;
    }
    // Valid until the element is unlinked or destroyed.
    ListNode<T>& Current() const { return *m_Current; }

private:
    List<T>& m_Source;
    List<T> m_Remaining;
    ListNode<T>* m_Current = nullptr;
};

} // namespace Velto
