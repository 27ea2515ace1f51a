#pragma once
#include "Runtime/Serialize/TransferMetaFlags.h"

#include <cstdint>
#include <list>
#include <string>

namespace Velto {

// One node of a type tree: a field's type, name, serialized size, flags and
// where it lies in the described object. A node owns its children; copying a
// node copies the whole subtree and re-parents the copies.
class TypeTreeNode {
public:
    TypeTreeNode() = default;
    TypeTreeNode(const TypeTreeNode& other) { Assign(other); }
    TypeTreeNode& operator=(const TypeTreeNode& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }

    // Copies names, sizes, flags and the whole child list; the copied children
    // point at this node. The parent link of this node itself is kept.
    void Assign(const TypeTreeNode& other);
    // Back to a default node: names and children freed, sizes and flags reset.
    void Destroy();

    // Children in transfer order. A list, so that parent links stay valid while
    // siblings are appended.
    std::list<TypeTreeNode> children;
    TypeTreeNode* parent = nullptr;
    std::string typeName;
    std::string fieldName;
    int32_t byteSize = -1;        // serialized size; -1 = variable
    int32_t index = -1;           // creation number within the tree; 0 for the root
    int32_t isArray = 0;
    int32_t version = 1;
    TransferMetaFlags metaFlags = 0;
    int32_t byteOffset = -1;      // offset inside the described object, -1 when outside it
    const void* fieldAddress = nullptr;   // where the field was when the tree was built
};

// The node reached by a '.'-separated path of field names below root (the
// root's own name is not part of the path), or null.
const TypeTreeNode* FindTypeTreeNodeByPath(const TypeTreeNode& root, const char* path);

} // namespace Velto
