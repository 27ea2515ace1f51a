#include "Runtime/Camera/PlaceholderRenderers.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(TrailRenderer, ClassKind::Concrete)

} // namespace Velto
