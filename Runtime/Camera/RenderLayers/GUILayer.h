#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <set>

namespace Velto {

class Camera;

// Placed on a camera's game object, makes that camera draw the GUI elements
// after its image: ordered by the z of their transforms' local positions
// (larger z on top), filtered by the camera's culling mask. The registered
// elements form one global set, changed only through queued changes that each
// pass applies first. Main thread.
class GUILayer : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
public:
    using Super::Super;
    // Class callbacks: the global element set lives from class registration
    // to shutdown.
    static void InitializeClass();
    static void CleanupClass();

    // The drawing pass of this layer's camera.
    void RenderElements();

    // Queues an element joining (add) or leaving the global set.
    static void QueueElementChange(bool add, InstanceID element);
    // Applies the queued changes in order and returns the set.
    static const std::set<InstanceID>& ApplyElementChanges();

protected:
    ~GUILayer() override = default;
};

// The camera's drawing of its enabled GUI layer; nothing without one.
void RenderCameraGUILayer(Camera& camera);

} // namespace Velto
