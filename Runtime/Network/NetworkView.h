#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkTypes.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <vector>

namespace Velto {

class BitStream;
class StatePacker;
class NetworkConnection;
struct Quaternionf;
struct Vector3f;

// Values from the wire a transform or a body may take: finite, and for a
// rotation not all zero (which would normalise to NaN).
bool IsFiniteNetworkVector(const Vector3f& value);
bool IsUsableNetworkRotation(const Quaternionf& rotation);

// What the receiving (or sending) side knows of a state message; the scripts
// see it as the managed NetworkMessageInfo.
struct NetworkMessageInfo {
    double timestamp = -1.0;   // seconds; -1 without a stamp
    int32_t sender = -1;       // player ID; -1 when unknown or sending
    NetworkViewID viewID;
};

// The component that makes a game object networked: it carries the object's
// view ID and synchronises the state of one observed component (its
// transform, or a script that packs its own state) with the other peers. The
// owner of a view sends its state at the manager's send rate, everyone else
// receives it. Per player slot a view knows whether the player is in scope and
// whether it has had the initial state. Main thread only.
class NetworkView : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    enum StateSynchronization : int32_t {
        kStateSyncOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,   // any value but 0 and 1
    };
    // Change thresholds of the packed values.
    static constexpr float kPositionThreshold = 1e-5f;
    static constexpr float kRotationThreshold = 1e-4f;
    static constexpr float kAnimationThreshold = 0.01f;   // weight and time of animation states

    NetworkView(AllocatorLabel label, ObjectCreationMode mode);
    // Installs the script host's RPC-name hook.
    static void InitializeClass();

    void ActivateAfterLoad(int loadMode) override;
    // The game object's Transform becomes the observed component when the
    // observed one no longer resolves.
    void ResetToDefaults() override;

    // ---- Identity ----
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Stores the ID and works out its owner (network-instantiated objects).
    void SetViewID(const NetworkViewID& viewID);
    // Scene views: a new or colliding ID is replaced, unless the world plays
    // (then the ID comes from the file).
    void SetupSceneViewID();
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetOwnerAddress(const SystemAddress& address) { m_OwnerAddress = address; }

    // ---- Settings ----
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    // Moves the view between the manager's lists when it is registered.
    void SetStateSynchronization(int32_t mode);
    Component* GetObserved() const;
    void SetObserved(Component* observed);
    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group; }

    // ---- Per player slot ----
    void SetScope(int32_t slot, bool inScope);
    bool GetScope(int32_t slot);
    void SetInitialStateSent(int32_t slot, bool sent);
    bool IsInitialStateSent(int32_t slot) const;
    // At disconnect: forgets who had the initial state and the owner.
    void ClearNetworkState();

    // ---- State ----
    void SendStateToAll();
    void SendState(const SystemAddress& target, bool broadcast);
    // Writes the state message; true when something changed.
    bool PackState(BitStream& stream, std::vector<uint8_t>* newState, const std::vector<uint8_t>& previousState,
                   uint8_t identifier);
    // Reads the rest of a state message (the view ID already read). The values
    // are applied only when the whole message read well and holds usable
    // values; otherwise nothing changes, the last received state included.
    void UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t identifier);
    const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }
    const std::vector<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }
    bool HasReceivedInitialState() const { return m_ReceivedInitialState; }

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    ~NetworkView() override;

private:
    // Whether the observed component is of a kind with a serializer.
    bool CanSerializeObserved() const;
    // Runs the observed component's serializer; false when it has none (logged).
    bool SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool reading);
    // initial: the initial state (128), else an update (127); names the failure.
    void SendToPlayers(BitStream& stream, const std::vector<const NetworkConnection*>& recipients, bool reliable,
                       bool initial);

    NetworkViewID m_ViewID;                    // "m_ViewID"
    PPtr<Component> m_Observed;                // "m_Observed"
    int32_t m_StateSynchronization = kReliableDeltaCompressed;   // "m_StateSynchronization"
    int32_t m_Group = 0;
    SystemAddress m_OwnerAddress;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_PackedState;        // the state being packed; swapped with the last sent one when sent
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_ReceivedInitialState = false;
    bool m_Registered = false;                 // in the manager's synchronised or other list
};

} // namespace Velto
