#include "Runtime/Dynamics/CharacterController.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(CharacterController, ClassKind::Concrete)

} // namespace Velto
