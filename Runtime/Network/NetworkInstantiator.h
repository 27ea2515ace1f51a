#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Velto {

class BitStream;

struct GUIDLess {
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i) {
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        }
        return false;
    }
};

// Makes the clones network instantiation asks for: the prefab (or one of its
// components) an asset GUID names, placed at the sent pose, its network views
// given the sent view IDs depth first, awoken and told
// "OnNetworkInstantiate". It takes only the map from asset GUID to prefab;
// who may instantiate is the network manager's to decide. Main thread only.
class NetworkInstantiator {
public:
    using PrefabMap = std::map<GUID, PPtr<GameObject>, GUIDLess>;
    static constexpr uint8_t kWholePrefab = 255;   // the component index that clones the whole prefab

    // The fields of an instantiate payload, in their order.
    struct Payload {
        int32_t group = 0;
        GUID asset;
        uint8_t componentIndex = kWholePrefab;
        Vector3f position {0.0f, 0.0f, 0.0f};
        Quaternionf rotation {0.0f, 0.0f, 0.0f, 1.0f};
        int32_t viewIDCount = 0;
        std::vector<NetworkViewID> viewIDs;
    };
    enum class PayloadResult { Ok, Truncated, BadCount };

    // What became of a payload. refusal names what was wrong with the
    // message (a clone may still have been made: the view IDs did not match
    // its views); failure is the engine's own. Both are static texts.
    struct Outcome {
        GameObject* root = nullptr;   // the clone's root game object, or null
        const char* refusal = nullptr;
        const char* failure = nullptr;
    };

    explicit NetworkInstantiator(const PrefabMap& prefabs) : m_Prefabs(prefabs) {}

    // Reads the payload from the stream's read position. The view ID count
    // is bounded by the bits left before anything is allocated for it.
    static PayloadResult ReadPayload(BitStream& stream, Payload& outPayload);
    // Clones what the payload at the stream's read position names, for the
    // sender (a player ID) at its timestamp (ms).
    Outcome Instantiate(BitStream& stream, int32_t senderPlayerID, uint64_t timestamp) const;

private:
    const PrefabMap& m_Prefabs;
};

} // namespace Velto
