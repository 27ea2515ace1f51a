#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

namespace Velto {

class Component;
class StatePacker;

// The state of an observed physics body, as network views send and receive
// it. Bodies live above the network folder, so physics implements this and
// the composition root installs it at start-up; until then
// NullObservedBodyState answers and a body is a kind with no serializer
// (reported as unsupported). Main thread only.
class ObservedBodyState {
public:
    virtual ~ObservedBodyState() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // True when the observed component is a body this serializes.
    virtual bool Accepts(const Component& observed) = 0;
    // Packs the body's state, or reads it and applies it only when the whole
    // read succeeded and holds usable values. False otherwise.
    virtual bool Serialize(Component& observed, StatePacker& packer, InstanceID context) = 0;
};

// Never null: the installed implementation or NullObservedBodyState.
ObservedBodyState& GetObservedBodyState();
// Installs the implementation (not owned; it outlives every network view);
// null brings back the null implementation.
void SetObservedBodyState(ObservedBodyState* state);
// True while NullObservedBodyState answers.
bool IsNullObservedBodyStateInstalled();

} // namespace Velto
