/*
 * Checks the tree that GenerateTypeTree builds from a class's field list. The tests cover field
 * and type names, byte sizes, offsets within the object, versions, and meta flags and how they
 * pass between parent and child. They also cover pre-order numbering, parent links, lookup by
 * dotted path, copying, Destroy and regenerating into a used root. The fixture helpers find nodes
 * by path and turn field addresses into offsets from the object's start, to be compared with each
 * node's byteOffset.
 */
#include "Runtime/Serialize/TypeTreeBuilder.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeNode.h"
#include "Support/ObjectModelTestSupport.h"
#include "TransferTestClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::TestFixedSize;
using Testing::TestSerializable;

class TypeTreeTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    // A missing path fails the test, but a static default node is returned, so later checks on it
    // run without dereferencing null.
    static const TypeTreeNode& Child(const TypeTreeNode& node, const char* path)
    {
        const TypeTreeNode* const found = FindTypeTreeNodeByPath(node, path);
        EXPECT_NE(found, nullptr) << path;
        static const TypeTreeNode missing;
        return found != nullptr ? *found : missing;
    }
    static std::vector<std::string> ChildNames(const TypeTreeNode& node)
    {
        std::vector<std::string> names;
        for (const TypeTreeNode& child : node.children)
            names.push_back(child.fieldName);
        return names;
    }
    // The byte distance from the object's start to the field, which is the expected byteOffset for
    // fields stored inside the object.
    static int32_t OffsetOf(const Object& object, const void* field)
    {
        return static_cast<int32_t>(static_cast<const char*>(field) - reinterpret_cast<const char*>(&object));
    }
};

TEST_F(TypeTreeTests, FixedSizeClassSumsItsFields)
{
    ScopedObject<TestFixedSize> object = ScopedObject<TestFixedSize>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);

    EXPECT_EQ(root.fieldName, "Base");
    EXPECT_EQ(root.typeName, "TestFixedSize");
    EXPECT_EQ(root.index, 0);
    EXPECT_EQ(root.byteOffset, 0);
    EXPECT_EQ(root.parent, nullptr);
    // float 4, int 4, a reference of two 32-bit words 8, and TestRecord of two floats 8 give 24.
    EXPECT_EQ(root.byteSize, 4 + 4 + 8 + 8);
    EXPECT_EQ(root.metaFlags, 0u);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"m_Speed", "m_Count", "m_Target", "m_Record"}));

    struct FieldCase {
        const char* path;
        const char* typeName;
        int32_t byteSize;
        int32_t byteOffset;
        TransferMetaFlags flags;
    };
    const FieldCase cases[] = {
        {"m_Speed", "float", 4, OffsetOf(*object.Get(), &object->m_Speed), 0},
        {"m_Count", "int", 4, OffsetOf(*object.Get(), &object->m_Count), 0},
        {"m_Target", "PPtr<Object>", 8, OffsetOf(*object.Get(), &object->m_Target), 0},
        {"m_Target.m_FileID", "SInt32", 4, -1, kMetaFlagMarked},
        {"m_Target.m_PathID", "SInt32", 4, -1, kMetaFlagMarked},
        {"m_Record", "TestRecord", 8, OffsetOf(*object.Get(), &object->m_Record), 0},
        {"m_Record.x", "float", 4, OffsetOf(*object.Get(), &object->m_Record.x), 0},
        {"m_Record.y", "float", 4, OffsetOf(*object.Get(), &object->m_Record.y), 0},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.path);
        const TypeTreeNode& node = Child(root, c.path);
        EXPECT_EQ(node.typeName, c.typeName);
        EXPECT_EQ(node.byteSize, c.byteSize);
        EXPECT_EQ(node.byteOffset, c.byteOffset);
        EXPECT_EQ(node.metaFlags, c.flags);
        EXPECT_EQ(node.isArray, 0);
    }
    // A record's alignment point before its first field marks nothing.
    EXPECT_EQ(Child(root, "m_Record").version, 3);
    EXPECT_EQ(Child(root, "m_Record").metaFlags & (kMetaFlagAlignAfter | kMetaFlagAnyChildAligns), 0u);
}

TEST_F(TypeTreeTests, StringsAndArraysAreVariableAndMarkTheirAlignment)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);

    EXPECT_EQ(root.typeName, "TestSerializable");
    EXPECT_EQ(root.version, 2);
    // Strings and arrays have no fixed size, so the whole class is -1, and an aligning child marks
    // the root with kMetaFlagAnyChildAligns.
    EXPECT_EQ(root.byteSize, -1);
    EXPECT_EQ(root.metaFlags, kMetaFlagAnyChildAligns);

    const TypeTreeNode& name = Child(root, "m_Name");
    EXPECT_EQ(name.typeName, "string");
    EXPECT_EQ(name.byteSize, -1);
    EXPECT_EQ(name.metaFlags, kMetaFlagMarked | kMetaFlagAnyChildAligns);
    const TypeTreeNode& nameArray = Child(root, "m_Name.Array");
    EXPECT_EQ(nameArray.typeName, "Array");
    EXPECT_EQ(nameArray.isArray, 1);
    EXPECT_EQ(nameArray.byteSize, -1);
    EXPECT_EQ(nameArray.metaFlags, kMetaFlagMarked | kMetaFlagAlignAfter);
    EXPECT_EQ(nameArray.byteOffset, -1);
    EXPECT_EQ(ChildNames(nameArray), (std::vector<std::string>{"size", "data"}));
    // A child is numbered straight after its parent, so size follows Array.
    EXPECT_EQ(Child(root, "m_Name.Array.size").index, nameArray.index + 1);
    EXPECT_EQ(Child(root, "m_Name.Array.size").typeName, "SInt32");
    EXPECT_EQ(Child(root, "m_Name.Array.size").metaFlags, kMetaFlagMarked);
    EXPECT_EQ(Child(root, "m_Name.Array.data").typeName, "char");
    EXPECT_EQ(Child(root, "m_Name.Array.data").byteSize, 1);

    // An alignment point after a field marks it and its parent.
    EXPECT_EQ(Child(root, "m_Enabled").metaFlags, kMetaFlagAlignAfter);
    EXPECT_EQ(Child(root, "m_Count").typeName, "SInt32");

    const TypeTreeNode& values = Child(root, "m_Values");
    EXPECT_EQ(values.typeName, "vector");
    EXPECT_EQ(values.byteSize, -1);
    EXPECT_EQ(values.metaFlags, 0u);
    EXPECT_EQ(Child(root, "m_Values.Array.data").typeName, "int");
    EXPECT_EQ(Child(root, "m_Values.Array.data").byteOffset, -1);   // elements lie outside the object

    // A byte block aligns after its bytes.
    EXPECT_EQ(Child(root, "m_Bytes").metaFlags, kMetaFlagAnyChildAligns);
    EXPECT_EQ(Child(root, "m_Bytes.Array").metaFlags, kMetaFlagAlignAfter);
    EXPECT_EQ(Child(root, "m_Bytes.Array.data").typeName, "UInt8");

    EXPECT_EQ(Child(root, "m_Names").typeName, "map");
    EXPECT_EQ(Child(root, "m_Names.Array.data").typeName, "pair");
    EXPECT_EQ(Child(root, "m_Names.Array.data.first").typeName, "int");
    EXPECT_EQ(Child(root, "m_Names.Array.data.second").typeName, "string");
    // The string's own alignment marks travel up to the map but not to the root's flags of other fields.
    EXPECT_EQ(Child(root, "m_Names").metaFlags, kMetaFlagAnyChildAligns);

    const TypeTreeNode& blob = Child(root, "m_Blob");
    EXPECT_EQ(blob.typeName, "TypelessData");
    EXPECT_EQ(blob.isArray, 1);
    EXPECT_EQ(blob.byteSize, -1);
    // TypelessData is the array node itself: size and data hang directly under it with no Array
    // level, and it carries kMetaFlagAlignAfter.
    EXPECT_EQ(blob.metaFlags, kMetaFlagAlignAfter);
    EXPECT_EQ(ChildNames(blob), (std::vector<std::string>{"size", "data"}));
    EXPECT_EQ(Child(root, "m_Blob.data").typeName, "UInt8");
}

TEST_F(TypeTreeTests, ChildrenInheritTheirParentsFlags)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);

    const TypeTreeNode& target = Child(root, "m_Target");
    EXPECT_EQ(target.typeName, "PPtr<NamedObject>");
    EXPECT_EQ(target.byteSize, 8);
    // The field's own flag is set on the reference node and, below, added to both of its child
    // words next to kMetaFlagMarked.
    EXPECT_EQ(target.metaFlags, kMetaFlagClearIfUnmapped);
    EXPECT_EQ(Child(root, "m_Target.m_FileID").metaFlags, kMetaFlagClearIfUnmapped | kMetaFlagMarked);
    EXPECT_EQ(Child(root, "m_Target.m_PathID").metaFlags, kMetaFlagClearIfUnmapped | kMetaFlagMarked);

    EXPECT_EQ(Child(root, "m_Children.Array").metaFlags, kMetaFlagFollowReference);
    EXPECT_EQ(Child(root, "m_Children.Array.data").typeName, "PPtr<Object>");
    EXPECT_EQ(Child(root, "m_Children.Array.data.m_PathID").metaFlags, kMetaFlagFollowReference | kMetaFlagMarked);
    EXPECT_EQ(Child(root, "m_Owner").typeName, "PPtr<Object>");
    EXPECT_EQ(Child(root, "m_Weights.Array.data.first").typeName, "PPtr<Object>");

    // 0x8000 is never inherited: the children of the string node do not carry it.
    EXPECT_EQ(Child(root, "m_Name.Array.data").metaFlags & kMetaFlagAnyChildAligns, 0u);
}

TEST_F(TypeTreeTests, NodesAreNumberedInCreationOrder)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);
    // The walk is depth-first, parent before children, so each node's index must equal the running
    // count, and each child must point back at the node that holds it.
    int32_t expected = 0;
    std::function<void(const TypeTreeNode&)> visit = [&](const TypeTreeNode& node) {
        EXPECT_EQ(node.index, expected++) << node.fieldName;
        for (const TypeTreeNode& child : node.children) {
            EXPECT_EQ(child.parent, &node);
            visit(child);
        }
    };
    visit(root);
    // More than 40 nodes shows the walk reached deep into the vectors, maps and strings.
    EXPECT_GT(expected, 40);
}

TEST_F(TypeTreeTests, FindsNodesByPath)
{
    ScopedObject<TestFixedSize> object = ScopedObject<TestFixedSize>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);
    const TypeTreeNode* const x = FindTypeTreeNodeByPath(root, "m_Record.x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->typeName, "float");
    EXPECT_EQ(static_cast<const char*>(x->fieldAddress), reinterpret_cast<const char*>(&object->m_Record.x));
    // Lookups fail on a misspelled prefix, on a missing child, on an extra character, on the
    // root's own name and on an empty path.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Recor.x"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Record.q"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Record.xx"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "Base"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, ""), nullptr);
}

TEST_F(TypeTreeTests, CopiedTreesPointAtTheirOwnNodes)
{
    ScopedObject<TestFixedSize> object = ScopedObject<TestFixedSize>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);
    // Copying must re-point every parent link into the copy, two levels deep included, not back
    // into the original tree.
    const TypeTreeNode copy = root;
    EXPECT_EQ(copy.byteSize, root.byteSize);
    ASSERT_EQ(copy.children.size(), root.children.size());
    for (const TypeTreeNode& child : copy.children)
        EXPECT_EQ(child.parent, &copy);
    EXPECT_EQ(FindTypeTreeNodeByPath(copy, "m_Target.m_FileID")->parent->parent, &copy);

    // Destroy returns the root to its defaults: no children, size -1, index -1, version 1.
    root.Destroy();
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.byteSize, -1);
    EXPECT_EQ(root.index, -1);
    EXPECT_EQ(root.version, 1);
}

TEST_F(TypeTreeTests, GeneratingAgainStartsFromADefaultRoot)
{
    ScopedObject<TestFixedSize> fixed = ScopedObject<TestFixedSize>::Create();
    ScopedObject<TestSerializable> serializable = ScopedObject<TestSerializable>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*serializable.Get(), root);
    // Generating into a used root starts from defaults, so TestSerializable's version 2 and extra
    // children do not remain.
    GenerateTypeTree(*fixed.Get(), root);
    EXPECT_EQ(root.typeName, "TestFixedSize");
    EXPECT_EQ(root.version, 1);
    EXPECT_EQ(root.byteSize, 24);
    EXPECT_EQ(root.children.size(), 4u);
}

TEST_F(TypeTreeTests, ClassesWithoutFieldsHaveARootOnly)
{
    ScopedObject<EditorExtension> object = ScopedObject<EditorExtension>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*object.Get(), root);
    EXPECT_EQ(root.typeName, "EditorExtension");
    // A class with no fields has size 0, not -1.
    EXPECT_EQ(root.byteSize, 0);
    EXPECT_TRUE(root.children.empty());
}

} // namespace
} // namespace Velto
