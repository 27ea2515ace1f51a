/*
 * Defines the field lists of the three test classes as templates that run with any transfer
 * function, so one order of fields drives writing, reading and type tree generation. Each list
 * calls Super::Transfer first, so inherited fields such as m_Name come before the class's own.
 * kDeclarations holds a TestClassDeclaration built from each class's DeclareClass.
 */
#include "TransferTestClasses.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"

namespace Velto::Testing {

VELTO_IMPLEMENT_OBJECT_CLASS(TestFixedSize, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TestFixedSize)

template<class TransferFunction>
void TestFixedSize::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Record, "m_Record");
}

VELTO_IMPLEMENT_OBJECT_CLASS(TestSerializable, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TestSerializable)

template<class TransferFunction>
void TestSerializable::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 is what the type tree reports on the TestSerializable root.
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    // The bool is one byte, so this padding puts m_Count on a 4-byte boundary; the type tree marks
    // m_Enabled with kMetaFlagAlignAfter because of it.
    transfer.Align();
    // Transferred as SInt32, which is the type name its type tree node carries.
    transfer.TransferSInt32(m_Count, "m_Count");
    transfer.Transfer(m_Record, "m_Record");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Transfer(m_Names, "m_Names");
    // The meta flags passed here are inherited by the reference's child nodes in the type tree.
    transfer.Transfer(m_Target, "m_Target", kMetaFlagClearIfUnmapped);
    transfer.Transfer(m_Children, "m_Children", kMetaFlagFollowReference);
    transfer.Transfer(m_Owner, "m_Owner", kMetaFlagFollowReference);
    transfer.Transfer(m_Kept, "m_Kept", kMetaFlagKeepReference | kMetaFlagClearOnClone);
    transfer.Transfer(m_Cloned, "m_Cloned", kMetaFlagClearOnClone);
    transfer.Transfer(m_Plain, "m_Plain");
    transfer.Transfer(m_Weights, "m_Weights");
    // Written as a raw block of a count and bytes, which appears as a TypelessData node.
    transfer.TransferTypeless(m_Blob, "m_Blob");
}

VELTO_IMPLEMENT_OBJECT_CLASS(TestMathFields, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TestMathFields)

template<class TransferFunction>
void TestMathFields::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_Tangent, "m_Tangent");
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Color32, "m_Color32");
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Matrix, "m_Matrix");
    transfer.Transfer(m_Bounds, "m_Bounds");
}

namespace {
const TestClassDeclaration kDeclarations[] = {
    TestClassDeclaration(&TestFixedSize::DeclareClass),
    TestClassDeclaration(&TestSerializable::DeclareClass),
    TestClassDeclaration(&TestMathFields::DeclareClass),
};
} // namespace

} // namespace Velto::Testing
