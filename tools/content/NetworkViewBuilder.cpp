// The objects' network views and the bundle's network prefabs.
#include "BundleBuildParts.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include <map>

namespace Velto {
namespace BundleBuild {

// objects and scene.objects are parallel, index for index, and only objects whose scene entry asks
// for a network view get one. The view observes the Transform unless networkViewObservedScript
// selects a MonoBehaviour by its order among them; a value of 1 picks the second. Each view
// outside a prefab takes the next scene ID and advances nextViewID.
void AddNetworkViews(const SceneSource& scene, const std::vector<GameObject*>& objects, uint32_t& nextViewID)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObjectSource& source = scene.objects[i];
        if (!source.networkView)
            continue;
        Component* observed = objects[i]->GetTransformPtr();
        int32_t scriptIndex = -1;
        for (int c = 0; c < objects[i]->GetComponentCount(); ++c) {
            Component* component = objects[i]->GetComponentPtrAtIndex(c);
            // scriptIndex counts only MonoBehaviours. A value of -1, or a number past the last
            // MonoBehaviour, leaves the Transform observed.
            if (ObjectIsOfClass(component, ClassIDs::MonoBehaviour) && ++scriptIndex == source.networkViewObservedScript)
                observed = component;
        }
        auto* view = CreateObjectOfClass<NetworkView>();
        view->ResetToDefaults();
        view->SetStateSynchronization(source.networkViewMode);
        view->SetObserved(observed);
        // A prefab's views take allocated IDs when a clone is made over the
        // network; only the scene's own take scene IDs.
        if (source.prefab < 0)
            view->SetViewID(NetworkViewID {0, nextViewID++, NetworkViewID::kTypeScene});
        objects[i]->AddComponentInternal(view);
    }
}

// Maps each network prefab's GUID to the first level-zero object with that name that is either
// outside any prefab or has no parent. A name with no match is reported and left out, but the
// matches found are still given to the manager. Without a manager or any network prefabs, nothing
// is done.
bool SetNetworkPrefabs(const BundleSource& source, const SceneSource& scene,
                       const std::vector<GameObject*>& levelZero, NetworkManager* manager,
                       std::vector<std::string>& outErrors)
{
    if (manager == nullptr || source.networkPrefabs.empty())
        return true;
    std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
    bool ok = true;
    for (const std::pair<GUID, std::string>& prefab : source.networkPrefabs) {
        const GUID& guid = prefab.first;
        const std::string& name = prefab.second;
        GameObject* found = nullptr;
        for (size_t i = 0; i < levelZero.size() && found == nullptr; ++i) {
            const SceneObjectSource& object = scene.objects[i];
            if (object.name == name && (object.prefab < 0 || object.parent.empty()))
                found = levelZero[i];
        }
        if (found == nullptr) {
            outErrors.push_back("network-prefab " + GUIDToString(guid) + ": level 0 has no object " + QuotedWord(name));
            ok = false;
            continue;
        }
        // A GUID listed twice keeps the object found last.
        prefabs[guid] = PPtr<GameObject>(found);
    }
    manager->SetAssetToPrefab(prefabs);
    return ok;
}

} // namespace BundleBuild
} // namespace Velto
