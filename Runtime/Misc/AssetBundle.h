#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velto {

// One asset of a bundle: the run of preload-table entries it needs and the asset itself.
struct AssetInfo {
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// A script class the bundle's objects were built against.
struct AssetBundleScriptInfo {
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.TransferUInt32(hash, "hash");
    }
};

// The index object of a bundle of assets shipped outside the level files:
// its objects in load order, asset paths to assets, the main asset and the
// script classes used. Read from a serialized file like any other object.
class AssetBundle : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    using Container = std::multimap<std::string, AssetInfo>;

    AssetBundle(AllocatorLabel label, ObjectCreationMode mode);

    // The unused-asset collection keeps a bundle without following its references.
    bool SkipsReferenceScan() const override { return true; }

    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;   // "m_ScriptCompatibility"
    std::vector<PPtr<Object>> m_PreloadTable;                   // "m_PreloadTable"
    AssetInfo m_MainAsset;                                      // "m_MainAsset"
    Container m_Container;                                      // "m_Container"

protected:
    ~AssetBundle() override = default;
};

} // namespace Velto
