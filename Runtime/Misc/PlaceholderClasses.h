#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"

#include <vector>

// The engine classes whose subsystems are not built yet. Each is declared and
// registered with its final class ID and base class, so that class IDs, the
// derivation matrix and the message tables are final from the start; each
// carries nothing else yet. A subsystem that builds one of these classes moves
// it into its own files (same name, same VELTO_DECLARE_OBJECT_CLASS line) and
// removes it here.
namespace Velto {

class Material;   // Runtime/Shaders/Material.h

class Pipeline : public Component {
    VELTO_DECLARE_OBJECT_CLASS(Pipeline, Component)
public:
    using Super::Super;

protected:
    ~Pipeline() override = default;
};

class Mesh;

// Registers every placeholder class with the class registry.
void RegisterPlaceholderClasses();

// The camera of the first active game object tagged "MainCamera" whose camera
// exists and is enabled; null when none.
Camera* FindMainCamera();

} // namespace Velto
