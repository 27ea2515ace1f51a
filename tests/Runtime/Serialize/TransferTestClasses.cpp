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
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    transfer.TransferSInt32(m_Count, "m_Count");
    transfer.Transfer(m_Record, "m_Record");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Transfer(m_Names, "m_Names");
    transfer.Transfer(m_Target, "m_Target", kMetaFlagClearIfUnmapped);
    transfer.Transfer(m_Children, "m_Children", kMetaFlagFollowReference);
    transfer.Transfer(m_Owner, "m_Owner", kMetaFlagFollowReference);
    transfer.Transfer(m_Kept, "m_Kept", kMetaFlagKeepReference | kMetaFlagClearOnClone);
    transfer.Transfer(m_Cloned, "m_Cloned", kMetaFlagClearOnClone);
    transfer.Transfer(m_Plain, "m_Plain");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.TransferTypeless(m_Blob, "m_Blob");
}

namespace {
const TestClassDeclaration kDeclarations[] = {
    TestClassDeclaration(&TestFixedSize::DeclareClass),
    TestClassDeclaration(&TestSerializable::DeclareClass),
};
} // namespace

} // namespace Velto::Testing
