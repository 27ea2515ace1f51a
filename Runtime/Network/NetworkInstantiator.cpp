/*
 * Turns a network-instantiate payload into a clone. ReadPayload decodes the fields in Payload's
 * order and bounds the view ID count by the unread bits. Instantiate checks the pose, then finds
 * the prefab by asset GUID and picks the whole prefab or one of its components. It clones that at
 * the sent pose and walks the clone's hierarchy depth first, first to hand out view IDs and then,
 * after awakening, to call OnNetworkInstantiate on each script with an empty stream. Problems come
 * back as static texts in the Outcome rather than as errors.
 */
#include "Runtime/Network/NetworkInstantiator.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

// The packed form of a view ID takes at least this many bits.
constexpr uint32_t kMinViewIDBits = 16;

// Gives the views of the transform's game object, then of its children depth
// first, the next IDs. remaining ends at 0 when the counts matched, -1 when
// the IDs ran out.
void AssignInstantiatedViewIDs(Transform& transform, const std::vector<NetworkViewID>& viewIDs, size_t& cursor,
                               int32_t& remaining)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr()) {
        for (int index = 0; index < gameObject->GetComponentCount(); ++index) {
            NetworkView* view = DynamicObjectCast<NetworkView>(gameObject->GetComponentPtrAtIndex(index));
            if (view == nullptr)
                continue;
            // Once the IDs are used up, any further view sets remaining to -1, which stays
            // negative through the rest of the walk, so a surplus of views is reported as a
            // mismatch.
            if (remaining <= 0) {
                remaining = -1;
                return;
            }
            // cursor stays in range because remaining starts at viewIDCount, which equals
            // viewIDs.size(), and each use lowers it by one. Example: 3 IDs and 2 views leave
            // remaining at 1, also a mismatch.
            view->SetViewID(viewIDs[cursor++]);
            --remaining;
        }
    }
    for (int child = 0; child < transform.GetChildrenCount(); ++child) {
        if (Transform* next = transform.GetChild(child))
            AssignInstantiatedViewIDs(*next, viewIDs, cursor, remaining);
    }
}

void SendOnNetworkInstantiate(Transform& transform, BitStream& empty, const RPCCallContext& context)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr()) {
        for (int index = 0; index < gameObject->GetComponentCount(); ++index) {
            MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(gameObject->GetComponentPtrAtIndex(index));
            if (script == nullptr)
                continue;
            // A script component whose instance is missing is reported and skipped; the other
            // scripts on the object are still called.
            if (script->GetInstance() == nullptr) {
                VELTO_ERROR_OBJECT(gameObject->GetInstanceID(),
                                   "Network instantiated object, %s, has a missing script component attached",
                                   gameObject->GetName());
                continue;
            }
            if (MonoMethod* method = script->GetCachedMethod(kMethodOnNetworkInstantiate)) {
                // Every call reads the same shared empty stream, so its read position is rewound
                // before each one.
                empty.ResetReadPointer();
                InvokeRPCMethod(*script, method, empty, context);
            }
        }
    }
    for (int child = 0; child < transform.GetChildrenCount(); ++child) {
        if (Transform* next = transform.GetChild(child))
            SendOnNetworkInstantiate(*next, empty, context);
    }
}

} // namespace

// The count is bounded by the bits left (every ID takes at least 16) before
// anything is allocated for it.
NetworkInstantiator::PayloadResult NetworkInstantiator::ReadPayload(BitStream& stream, Payload& outPayload)
{
    StatePacker packer(stream, true);
    packer.Serialize(outPayload.group);
    // The four GUID words are read as signed Int32 values and stored bit for bit as uint32.
    for (uint32_t& word : outPayload.asset.data) {
        int32_t value = 0;
        packer.Serialize(value);
        word = static_cast<uint32_t>(value);
    }
    packer.Serialize(outPayload.componentIndex);
    packer.Serialize(outPayload.position, 0.0f);
    packer.Serialize(outPayload.rotation, 0.0f);
    packer.Serialize(outPayload.viewIDCount);
    // The packer's state is checked once after all fixed fields, before the count is trusted.
    if (!packer.IsOk())
        return PayloadResult::Truncated;
    // Example: with 160 bits unread, at most 160 / 16 = 10 IDs can fit, so a count of 11 or a
    // negative count gives BadCount before resize allocates anything.
    if (outPayload.viewIDCount < 0 ||
        static_cast<uint32_t>(outPayload.viewIDCount) > stream.GetNumberOfUnreadBits() / kMinViewIDBits)
        return PayloadResult::BadCount;
    outPayload.viewIDs.resize(static_cast<size_t>(outPayload.viewIDCount));
    for (NetworkViewID& viewID : outPayload.viewIDs)
        packer.Serialize(viewID);
    // The count may still exceed the IDs actually present, which shows here as Truncated.
    return packer.IsOk() ? PayloadResult::Ok : PayloadResult::Truncated;
}


NetworkInstantiator::Outcome NetworkInstantiator::Instantiate(BitStream& stream, int32_t senderPlayerID,
                                                              uint64_t timestamp) const
{
    Outcome outcome;
    Payload payload;
    const PayloadResult read = ReadPayload(stream, payload);
    if (read != PayloadResult::Ok) {
        outcome.refusal = read == PayloadResult::BadCount
            ? "Network.Instantiate failed: its view ID count does not fit the payload"
            : "Network.Instantiate failed: its payload is truncated";
        return outcome;
    }
    // The pose is checked before the prefab lookup, so a bad pose is refused even when the asset
    // exists.
    if (!IsFiniteNetworkVector(payload.position) || !IsUsableNetworkRotation(payload.rotation)) {
        outcome.refusal = "Network.Instantiate failed: its position or rotation is not finite or the rotation is zero";
        return outcome;
    }
    const auto entry = m_Prefabs.find(payload.asset);
    if (entry == m_Prefabs.end()) {
        outcome.refusal =
            "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project";
        return outcome;
    }
    GameObject* prefab = entry->second;
    // An asset GUID that is mapped but resolves to no game object is refused here.
    if (prefab == nullptr) {
        outcome.refusal = "Network.Instantiate sent component but found asset is not a prefab.";
        return outcome;
    }
    Object* source = prefab;
    // componentIndex is one byte; 255 clones the whole prefab, and any other value must be below
    // the prefab's component count.
    if (payload.componentIndex != kWholePrefab) {
        if (payload.componentIndex >= prefab->GetComponentCount()) {
            outcome.refusal = "Network.Instantiate component index is out of bounds.";
            return outcome;
        }
        source = prefab->GetComponentPtrAtIndex(payload.componentIndex);
    }
    InstanceIDVectorMap cloneMap;
    Object* clone = CloneObjectWithPlacement(*source, payload.position, payload.rotation, cloneMap);
    // A cloned component has no GameObject cast, so its owning game object becomes the root
    // instead.
    GameObject* root = DynamicObjectCast<GameObject>(clone);
    if (Component* component = DynamicObjectCast<Component>(clone))
        root = component->GetGameObjectPtr();
    Transform* transform = root != nullptr ? root->GetTransformPtr() : nullptr;
    if (transform == nullptr) {
        outcome.failure = "Network.Instantiate failed: the prefab could not be cloned";
        return outcome;
    }
    size_t cursor = 0;
    int32_t remaining = payload.viewIDCount;
    AssignInstantiatedViewIDs(*transform, payload.viewIDs, cursor, remaining);
    // A count mismatch only sets the refusal text; the clone is still awoken, notified and
    // returned in root.
    if (remaining != 0)
        outcome.refusal = "Network.Instantiate received non-matching number of view id's as contained in prefab";
    // View IDs are assigned before the clones are awoken and before any script is told, so the
    // order of these steps matters.
    AwakeClonedObjects(cloneMap);
    BitStream empty;
    // Each script receives the sender's player ID and the timestamp in milliseconds through this
    // context.
    RPCCallContext context;
    context.senderPlayerID = senderPlayerID;
    context.timestampMs = timestamp;
    SendOnNetworkInstantiate(*transform, empty, context);
    outcome.root = root;
    return outcome;
}

} // namespace Velto
