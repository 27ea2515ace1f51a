#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeNode.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

// Helpers for tests of a class's field list: its stream bytes, a read of
// given bytes, its field names, and expected streams built value by value.
namespace Velto::Testing {

using Bytes = std::vector<uint8_t>;
using FieldNameList = std::vector<std::string>;

inline Bytes WriteFields(Object& object)
{
    MemoryWriteSink sink;
    {
        StreamWriteTransfer transfer(sink, 0);
        object.TransferWrite(transfer);
    }
    return Bytes(sink.GetBytes().begin(), sink.GetBytes().end());
}

// Reads the fields as the loader does; false when the stream was too short.
inline bool ReadFields(Object& object, const Bytes& bytes)
{
    MemoryReadSource source(bytes.data(), bytes.size());
    StreamReadTransfer transfer(source, 0);
    object.TransferRead(transfer);
    return !transfer.IsPastEnd();
}

inline FieldNameList FieldNames(const TypeTreeNode& node)
{
    FieldNameList names;
    for (const TypeTreeNode& child : node.children)
        names.push_back(child.fieldName);
    return names;
}

// The names of the object's fields, or of the fields of the node at a path below it.
inline FieldNameList FieldNames(Object& object, const char* path = nullptr)
{
    TypeTreeNode root;
    GenerateTypeTree(object, root);
    const TypeTreeNode* node = path != nullptr ? FindTypeTreeNodeByPath(root, path) : &root;
    return node != nullptr ? FieldNames(*node) : FieldNameList{"<no node " + std::string(path) + ">"};
}

// An expected stream: values in order, alignment where asked. Named values
// are also listed as "name=value" text, so that two objects can be compared
// field by field through the streams expected of them.
class StreamBuilder {
public:
    template<class T>
    StreamBuilder& Put(T value)
    {
        const auto* begin = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), begin, begin + sizeof(T));
        return *this;
    }
    StreamBuilder& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    // A length-prefixed string and its alignment.
    StreamBuilder& String(const std::string& text)
    {
        Put(static_cast<int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    StreamBuilder& Append(const Bytes& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    template<class T>
    StreamBuilder& Field(const std::string& name, T value)
    {
        std::ostringstream text;
        text << name << '=' << std::setprecision(9) << +value;   // '+': flags and bytes print as numbers
        m_Values.push_back(text.str());
        return Put(value);
    }
    StreamBuilder& StringField(const std::string& name, const std::string& value)
    {
        m_Values.push_back(name + "=\"" + value + '"');
        return String(value);
    }
    const Bytes& Get() const { return m_Bytes; }
    // The named values in stream order.
    const std::vector<std::string>& Values() const { return m_Values; }

private:
    Bytes m_Bytes;
    std::vector<std::string> m_Values;
};

// The fields two expected streams give the same value: none when every
// field of one differs from the other's (a test's values from the defaults).
inline std::vector<std::string> SameValues(const StreamBuilder& a, const StreamBuilder& b)
{
    std::vector<std::string> same;
    for (const std::string& value : a.Values()) {
        if (std::find(b.Values().begin(), b.Values().end(), value) != b.Values().end())
            same.push_back(value);
    }
    return same;
}

} // namespace Velto::Testing
