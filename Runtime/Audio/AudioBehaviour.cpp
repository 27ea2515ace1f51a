/*
 * Registers AudioBehaviour as an abstract object class, so it is never made on its own.
 */
#include "Runtime/Audio/AudioBehaviour.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(AudioBehaviour, ClassKind::Abstract)

} // namespace Velto
