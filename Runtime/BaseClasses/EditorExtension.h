#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

namespace Velto {

// Common base of game objects, components and named assets. Transfers no fields.
class EditorExtension : public Object {
    VELTO_DECLARE_OBJECT_CLASS(EditorExtension, Object)
    VELTO_DECLARE_TRANSFER()
public:
    EditorExtension(AllocatorLabel label, ObjectCreationMode mode);

protected:
    ~EditorExtension() override = default;
};

} // namespace Velto
