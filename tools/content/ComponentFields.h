#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace Velto {

class Object;

// The instance ID a reference word names for a reference field of the given
// type ("PPtr<Mesh>"), or 0 when the word names nothing suitable (with the
// reason in outReason when there is more to say than that).
using FieldReferenceResolver =
    std::function<InstanceID(const std::string& word, const std::string& typeName, std::string& outReason)>;

// Sets one serialized field of a native object by its stored name: the
// object is written to memory, the field's bytes are replaced by the value
// the words give (read along the class's type tree: one word per plain
// value, a reference word per object reference, one element's words after
// another for an array) and the object is read back. False, with a message
// and the object unchanged, for an unknown field or words that do not fit.
bool SetSerializedField(Object& object, const std::string& fieldName, const std::vector<std::string>& words,
                        const FieldReferenceResolver& resolve, std::string& outError);

} // namespace Velto
