/*
 * Copies, resets and searches type trees. Assign copies a subtree recursively and relinks parents,
 * Destroy resets one node in place, and FindTypeTreeNodeByPath matches one '.'-separated segment
 * per level.
 */
#include "Runtime/Serialize/TypeTreeNode.h"

#include <cstring>

namespace Velto {

void TypeTreeNode::Assign(const TypeTreeNode& other)
{
    typeName = other.typeName;
    fieldName = other.fieldName;
    byteSize = other.byteSize;
    index = other.index;
    isArray = other.isArray;
    version = other.version;
    metaFlags = other.metaFlags;
    byteOffset = other.byteOffset;
    fieldAddress = other.fieldAddress;
    children.clear();
    for (const TypeTreeNode& child : other.children) {
        TypeTreeNode& copy = children.emplace_back();
        copy.Assign(child);
        // The copy is freshly appended with a null parent, so it is pointed at this node rather
        // than at the source node.
        copy.parent = this;
    }
}

void TypeTreeNode::Destroy()
{
    TypeTreeNode* const keptParent = parent;
    *this = TypeTreeNode();
    parent = keptParent;
}

const TypeTreeNode* FindTypeTreeNodeByPath(const TypeTreeNode& root, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const TypeTreeNode* current = &root;
    for (;;) {
        const char* const dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        const TypeTreeNode* found = nullptr;
        for (const TypeTreeNode& child : current->children) {
            // A segment must match a whole name, so "m_A" does not match "m_AB"; the first match
            // in transfer order wins, and "a.b" finds child "a" and then its child "b".
            if (child.fieldName.size() == length && std::memcmp(child.fieldName.data(), path, length) == 0) {
                found = &child;
                break;
            }
        }
        if (found == nullptr || dot == nullptr)
            return found;
        current = found;
        path = dot + 1;
    }
}

} // namespace Velto
