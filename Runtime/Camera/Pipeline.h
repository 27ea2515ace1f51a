#pragma once
#include "Runtime/BaseClasses/Component.h"

namespace Velto {

// A field-less component that scenes may carry: it saves only its game
// object and does nothing.
class Pipeline : public Component {
    VELTO_DECLARE_OBJECT_CLASS(Pipeline, Component)
public:
    using Super::Super;

protected:
    ~Pipeline() override = default;
};

} // namespace Velto
