#include "Runtime/Camera/RenderLayers/GUIText.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(GUIText, ClassKind::Concrete)

} // namespace Velto
