/*
 * Serializes the process-wide tag and layer tables as the tag manager's fields. When writing, it
 * copies the tables into locals before transferring them; when reading, it fills the locals first
 * and then rebuilds the tables from them.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <string>
#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(TagManager, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TagManager)

TagManager::TagManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    // The user tags in number order, always ending with an empty entry.
    std::vector<std::string> tags;
    std::string layers[kLayerCount];
    if constexpr (!TransferFunction::kIsReading) {
        CollectTagNames(kFirstUserTag, kLastUserTag, tags);
        // Ensures the trailing empty entry; with no user tags, one empty string is written, and
        // reading registers that empty name at 20000 plus the list length.
        if (tags.empty() || !tags.back().empty())
            tags.emplace_back();
        for (uint32_t layer = 0; layer < kLayerCount; ++layer)
            layers[layer] = LayerToString(layer);
    }

    transfer.Transfer(tags, "tags", 0x800);
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        const bool builtin = layer < kFirstUserLayer;
        // Each field name carries its index: layer 3 becomes "Builtin Layer 3" and layer 8 "User
        // Layer 8"; built-in layers use the other flag value.
        const std::string fieldName = FormatString(builtin ? "Builtin Layer %u" : "User Layer %u", layer);
        transfer.Transfer(layers[layer], fieldName.c_str(), builtin ? 0x810 : 0x800);
    }

    if constexpr (TransferFunction::kIsReading) {
        // The defaults are restored first, so any built-in layer names read from the file are
        // ignored; only layers 8 to 31 come from the file.
        RegisterDefaultTagsAndLayers();
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
        for (uint32_t layer = kFirstUserLayer; layer < kLayerCount; ++layer)
            RegisterLayer(layer, layers[layer]);
    }
}

TagManager* GetTagManager()
{
    return DynamicObjectCast<TagManager>(GetManagerByIndex(kTagManagerSlot));
}

} // namespace Velto
