/*
 * Registers AssetBundle with the object system and sets the order in which its fields are
 * serialized.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(AssetBundle, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(AssetBundle)

AssetBundle::AssetBundle(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Not to be saved.
    SetHideFlags(4);
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 is recorded before any field.
    transfer.SetVersion(2);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    if constexpr (TransferFunction::kIsRemapping) {
        // The container's references are reported, never rewritten.
        for (const Container::value_type& entry : m_Container) {
            // The copy is dropped after each entry, so anything the transfer writes into it never
            // reaches m_Container.
            std::pair<std::string, AssetInfo> copy = entry;
            transfer.Transfer(copy, "data");
        }
    } else {
        // Reading and writing transfer the whole multimap, duplicate paths included.
        transfer.Transfer(m_Container, "m_Container");
    }
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
}

} // namespace Velto
