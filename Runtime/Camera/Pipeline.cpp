/*
 * Registers the field-less Pipeline component as a concrete object class.
 */
#include "Runtime/Camera/Pipeline.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Pipeline, ClassKind::Concrete)

} // namespace Velto
