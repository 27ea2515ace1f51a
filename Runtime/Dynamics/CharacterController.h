#pragma once
#include "Runtime/Dynamics/Collider.h"

namespace Velto {

// A capsule moved by the character-controller library. The controller is not built yet: until then it makes no shape.
class CharacterController final : public Collider {
    VELTO_DECLARE_OBJECT_CLASS(CharacterController, Collider)
public:
    using Super::Super;

protected:
    ~CharacterController() override = default;

    // TODO: a controller capsule once the controller is built.
    void CreateShape(const Rigidbody*) override {}
    void ApplyScale() override {}
};

} // namespace Velto
