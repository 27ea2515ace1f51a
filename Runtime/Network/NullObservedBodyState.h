#pragma once
#include "Runtime/Network/ObservedBodyState.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The body state of a player without physics: no component is a body and
// nothing is serialized. Logs once, on its first call, that no body state is
// installed.
class NullObservedBodyState final : public ObservedBodyState {
public:
    const char* GetName() const override { return "null observed body state"; }

    bool Accepts(const Component& observed) override;
    bool Serialize(Component& observed, StatePacker& packer, InstanceID context) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
