/*
 * Builds a type tree by running a class's field list under the builder, one node per transferred
 * field. m_Current walks down on BeginNode and back up on EndNode, so each BeginNode needs exactly
 * one matching EndNode. On the way up, EndNode folds each finished node's size and alignment mark
 * into its parent. Arrays get a "size" leaf and a "data" element node, and always end as variable
 * size.
 */
#include "Runtime/Serialize/TypeTreeBuilder.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"

namespace Velto {

TypeTreeBuilder::TypeTreeBuilder(TypeTreeNode& root, uint32_t options, const void* objectStart, int32_t objectSize)
    : TransferBase(options), m_Root(root), m_ObjectStart(static_cast<const char*>(objectStart)),
      m_ObjectSize(objectSize)
{
}

void TypeTreeBuilder::BeginNode(const char* fieldName, const char* typeName, const void* fieldAddress,
                                TransferMetaFlags flags)
{
    TypeTreeNode* node;
    // The first node opened fills the caller's root instead of being appended, and it takes its
    // flags as given because it has no parent to inherit from.
    if (m_Current == nullptr) {
        node = &m_Root;
        node->parent = nullptr;
        node->metaFlags = flags;
    } else {
        node = &m_Current->children.emplace_back();
        node->parent = m_Current;
        // Children inherit every parent flag except kMetaFlagAnyChildAligns, which only describes
        // the parent's own children: parent 0x8041 with child flags 0x0002 gives 0x0043.
        node->metaFlags = (flags | m_Current->metaFlags) & ~TransferMetaFlags(kMetaFlagAnyChildAligns);
    }
    node->typeName = typeName;
    node->fieldName = fieldName;
    node->byteSize = 0;
    node->index = m_NodeCount++;
    m_Current = node;

    // Only addresses inside [objectStart, objectStart + objectSize) get an offset; other nodes,
    // such as those given a null address, keep their earlier byteOffset (-1 on a fresh node).
    if (m_ObjectStart != nullptr && fieldAddress != nullptr) {
        const ptrdiff_t offset = static_cast<const char*>(fieldAddress) - m_ObjectStart;
        if (offset >= 0 && offset < m_ObjectSize)
            node->byteOffset = static_cast<int32_t>(offset);
    }
    node->fieldAddress = fieldAddress;
}

void TypeTreeBuilder::EndNode()
{
    TypeTreeNode* const child = m_Current;
    TypeTreeNode* const parent = child->parent;
    m_Current = parent;
    if (parent == nullptr)
        return;
    // Variable size (-1) is sticky, so any variable-size child makes the parent variable;
    // otherwise sizes add up, and two 4-byte leaves give 8.
    if (child->byteSize == -1 || parent->byteSize == -1)
        parent->byteSize = -1;
    else
        parent->byteSize += child->byteSize;
    // Passing the mark upward lets every ancestor of an aligned field know that some child aligns.
    if ((child->metaFlags & kMetaFlagAnyChildAligns) != 0)
        parent->metaFlags |= kMetaFlagAnyChildAligns;
}

void TypeTreeBuilder::BeginLeaf(const char* fieldName, const char* typeName, const void* fieldAddress,
                                int32_t byteSize, TransferMetaFlags flags)
{
    BeginNode(fieldName, typeName, fieldAddress, flags);
    m_Current->byteSize = byteSize;
    EndNode();
}

void TypeTreeBuilder::BeginArrayNode(const char* fieldName, const char* typeName, const void* countAddress,
                                     TransferMetaFlags flags)
{
    BeginNode(fieldName, typeName, nullptr, flags);
    m_Current->isArray = 1;
    BeginLeaf("size", "SInt32", countAddress, 4, kNoTransferFlags);
}

void TypeTreeBuilder::EndArrayNode()
{
    // Set before EndNode so the enclosing node also becomes variable, whatever the element count.
    m_Current->byteSize = -1;
    EndNode();
}

void TypeTreeBuilder::Align()
{
    // An Align before any child has been transferred has nothing to mark and is ignored.
    if (m_Current == nullptr || m_Current->children.empty())
        return;
    m_Current->children.back().metaFlags |= kMetaFlagAlignAfter;
    m_Current->metaFlags |= kMetaFlagAnyChildAligns;
}

void TypeTreeBuilder::SetVersion(int32_t version)
{
    if (m_Current != nullptr)
        m_Current->version = version;
}

void TypeTreeBuilder::AddMetaFlag(TransferMetaFlags flags)
{
    if (m_Current != nullptr)
        m_Current->metaFlags |= flags;
}

void TypeTreeBuilder::TransferTypelessData(const char* fieldName, int32_t byteCount, TransferMetaFlags flags)
{
    // The count address is a local parameter outside the object, so the "size" leaf gets no
    // offset.
    BeginArrayNode(fieldName, "TypelessData", &byteCount, flags);
    BeginLeaf("data", "UInt8", nullptr, 1, flags);
    EndArrayNode();
    Align();
}

void TypeTreeBuilder::TransferReferenceID(InstanceID&)
{
    // A reference has no file ID or path ID in memory: the two children lie
    // outside the object.
    BeginLeaf("m_FileID", "SInt32", nullptr, 4, kMetaFlagMarked);
    BeginLeaf("m_PathID", "SInt32", nullptr, 4, kMetaFlagMarked);
}

void GenerateTypeTree(Object& object, TypeTreeNode& root, uint32_t options)
{
    root.Destroy();
    const ClassRecord* const record = GetClassRecord(object.GetClassID());
    // An unregistered class gives size 0, so no field receives an offset.
    const int32_t size = record != nullptr ? record->size : 0;
    TypeTreeBuilder builder(root, options, &object, size);
    object.TransferTypeTree(builder);
}

} // namespace Velto
