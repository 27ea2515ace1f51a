#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"

namespace Velto {

// Base of everything that can be attached to a game object. When a component
// is destroyed, every receiver watching it through the notification manager
// hears "OnDestroyedComponent" first.
class Component : public EditorExtension {
    VELTO_DECLARE_OBJECT_CLASS(Component, EditorExtension)
public:
    Component(AllocatorLabel label, ObjectCreationMode mode);

protected:
    ~Component() override;
};

} // namespace Velto
