#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <vector>

namespace Velto {

class GenerateIDFunctor;

// Transfer kind that visits only object references: each referenced instance
// ID goes through the functor with the OR of the meta flags of every
// enclosing field, and with write-back on the functor's answer is stored.
// Values that cannot hold a reference are skipped without being visited.
class ReferenceRemapTransfer : public TransferBase<ReferenceRemapTransfer> {
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemapping = true;

    ReferenceRemapTransfer(uint32_t options, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWriteBack() const { return m_WriteBack; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kMayHoldReferences) {
            if (flags != kNoTransferFlags) {
                PushMetaFlags(flags);
                SerializeTraits<T>::Transfer(data, *this);
                PopMetaFlags();
            } else {
                SerializeTraits<T>::Transfer(data, *this);
            }
        }
    }
    template<class T>
    void TransferWithTypeName(T& data, const char* name, const char*, TransferMetaFlags flags = kNoTransferFlags)
    {
        Transfer(data, name, flags);
    }

    // Pushes flags OR the flags in force; they stay in force until the pop.
    void PushMetaFlags(TransferMetaFlags flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlags() { m_MetaFlags.pop_back(); }
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags.back(); }

    // One reference field, named with its own meta flags.
    void TransferPPtr(InstanceID& instanceID, const char* name, TransferMetaFlags flags);

    void Align() {}
    void TransferTypeless(std::vector<uint8_t>&, const char*, TransferMetaFlags = kNoTransferFlags) {}

    // ---- Routines the serialize traits call ----
    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags)
    {
        if constexpr (SerializeTraits<typename Container::value_type>::kMayHoldReferences) {
            for (auto& element : container)
                Transfer(element, "data");
        }
    }
    // Keys are visited on copies: a new ID for a key is reported to the
    // functor but not stored into the map.
    template<class Map>
    void TransferSTLStyleMap(Map& map, TransferMetaFlags)
    {
        for (auto& entry : map) {
            typename Map::key_type key = entry.first;
            Transfer(key, "first");
            Transfer(entry.second, "second");
        }
    }
    // The functor's answer for the reference, stored when write-back is on.
    void TransferReferenceID(InstanceID& instanceID);

private:
    GenerateIDFunctor* m_Functor = nullptr;
    std::vector<TransferMetaFlags> m_MetaFlags;
    bool m_WriteBack;
};

} // namespace Velto
