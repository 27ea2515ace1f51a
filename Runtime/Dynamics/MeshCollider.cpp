#include "Runtime/Dynamics/MeshCollider.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(MeshCollider, ClassKind::Concrete)

} // namespace Velto
