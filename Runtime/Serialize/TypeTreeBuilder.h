#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTreeNode.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Velto {

class Object;

// Transfer kind that describes a class's field list as a type tree: one node
// per field with its type name, field name, size, flags and offset in the object.
class TypeTreeBuilder : public TransferBase<TypeTreeBuilder> {
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = true;
    static constexpr bool kIsRemapping = false;

    // objectStart and objectSize bound the described object: fields inside it
    // get their byte offset. The root is filled by the first BeginNode.
    TypeTreeBuilder(TypeTreeNode& root, uint32_t options, const void* objectStart, int32_t objectSize);

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        TransferWithTypeName(data, name, SerializeTraits<T>::GetTypeString(&data), flags);
    }
    template<class T>
    void TransferWithTypeName(T& data, const char* name, const char* typeName,
                              TransferMetaFlags flags = kNoTransferFlags)
    {
        BeginNode(name, typeName, &data, flags);
        SerializeTraits<T>::Transfer(data, *this);
        EndNode();
    }

    // ---- Node structure ----
    void BeginNode(const char* fieldName, const char* typeName, const void* fieldAddress, TransferMetaFlags flags);
    void EndNode();
    // Opens an array node and its "size" child; the element follows as "data".
    void BeginArrayNode(const char* fieldName, const char* typeName, const void* countAddress,
                        TransferMetaFlags flags);
    void EndArrayNode();
    // Marks the last transferred child as followed by an alignment point.
    void Align();
    void SetVersion(int32_t version);
    // Adds flags to the node being built (before its children, so they inherit them).
    void AddMetaFlag(TransferMetaFlags flags);
    // A raw byte block: "TypelessData" array node, then an alignment point.
    void TransferTypelessData(const char* fieldName, int32_t byteCount, TransferMetaFlags flags);
    void TransferTypeless(std::vector<uint8_t>& bytes, const char* fieldName, TransferMetaFlags flags = kNoTransferFlags)
    {
        TransferTypelessData(fieldName, static_cast<int32_t>(bytes.size()), flags);
    }

    // ---- Routines the serialize traits call ----
    template<class T>
    void TransferBasicData(T&)
    {
        m_Current->byteSize = static_cast<int32_t>(sizeof(T));
    }
    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags arrayFlags)
    {
        int32_t count = static_cast<int32_t>(container.size());
        BeginArrayNode("Array", "Array", &count, arrayFlags);
        typename Container::value_type element{};
        Transfer(element, "data");
        EndArrayNode();
    }
    template<class Map>
    void TransferSTLStyleMap(Map& map, TransferMetaFlags arrayFlags)
    {
        int32_t count = static_cast<int32_t>(map.size());
        BeginArrayNode("Array", "Array", &count, arrayFlags);
        std::pair<typename Map::key_type, typename Map::mapped_type> element{};
        Transfer(element, "data");
        EndArrayNode();
    }
    // The two children of a reference node: "m_FileID" and "m_PathID".
    void TransferReferenceID(InstanceID& instanceID);

    const TypeTreeNode* GetCurrentNode() const { return m_Current; }

private:
    void BeginLeaf(const char* fieldName, const char* typeName, const void* fieldAddress, int32_t byteSize,
                   TransferMetaFlags flags);

    TypeTreeNode& m_Root;
    TypeTreeNode* m_Current = nullptr;
    const char* m_ObjectStart;
    int32_t m_ObjectSize;
    int32_t m_NodeCount = 0;
};

// Builds the type tree of an object's class into root (reset first), with the
// class's registered byte size bounding the field offsets.
void GenerateTypeTree(Object& object, TypeTreeNode& root, uint32_t options = 0);

} // namespace Velto
