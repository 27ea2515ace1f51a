#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace Velto {

class AssetBundle;

// The operation a script waits on while an asset bundle is made from data it
// handed over. It holds a reference to the created bundle, not the bundle
// itself: the bundle is resolved (read from its file when needed) each time
// it is asked for. It is made once the bundle exists, so it is done from the
// start.
class AssetBundleCreateRequest final : public AsyncOperation {
public:
    explicit AssetBundleCreateRequest(PPtr<AssetBundle> bundle) : m_AssetBundle(bundle) {}

    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

    // The bundle, loaded when needed; null for an empty reference or a bundle
    // that no longer exists.
    AssetBundle* GetAssetBundle() const;

private:
    ~AssetBundleCreateRequest() override = default;

    PPtr<AssetBundle> m_AssetBundle;
};

} // namespace Velto
