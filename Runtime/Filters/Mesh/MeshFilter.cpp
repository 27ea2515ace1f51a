#include "Runtime/Filters/Mesh/MeshFilter.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(MeshFilter, ClassKind::Concrete)

} // namespace Velto
