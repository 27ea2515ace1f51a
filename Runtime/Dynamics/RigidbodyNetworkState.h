#pragma once
#include "Runtime/Network/ObservedBodyState.h"

namespace Velto {

// Lets network views observe rigidbodies: the body's position, rotation,
// velocity and angular velocity, applied through its setters only once the
// whole message has read well and holds usable values.
class RigidbodyNetworkState final : public ObservedBodyState {
public:
    const char* GetName() const override { return "rigidbody network state"; }

    bool Accepts(const Component& observed) override;
    bool Serialize(Component& observed, StatePacker& packer, InstanceID context) override;
};

// The process's one rigidbody network state (the composition root installs it).
RigidbodyNetworkState& GetRigidbodyNetworkState();

} // namespace Velto
