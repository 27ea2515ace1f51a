#include "Runtime/Camera/PlaceholderRenderers.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(TrailRenderer, ClassKind::Concrete)

} // namespace Velto
