#pragma once
#include "Runtime/Mono/MonoTypes.h"

#include <string>

// The serialized fields of scripts: the public fields (and the non-public ones
// marked to serialize) of a script behaviour's managed instance, of the
// serializable classes it nests and of the arrays and lists it holds, walked
// in declaration order (base classes first) under each of the four transfer
// kinds. MonoBehaviour's field list calls the walk after its fixed part.
//
// Reading creates managed objects (strings, arrays, lists, nested objects)
// and so runs on a thread attached to the script runtime: the main thread, or
// the loading thread, whose object references then resolve through the
// loading-thread lookups. Reference fields are stored through the
// collector's write barrier; only fields without references are transferred
// in place.
namespace Velto {

struct CommonScriptingClasses;
template<class T>
class AnimationCurveTpl;
using AnimationCurve = AnimationCurveTpl<float>;

// One managed object being walked.
struct ScriptTransferContext {
    // The object whose fields are transferred; null only while a type tree is
    // built without an instance (the walk then describes the class on a
    // stand-in object that no constructor ran on).
    MonoObject* object = nullptr;
    MonoClass* klass = nullptr;
    // The class itself (not a base) carries VeltoEngine.SerializePrivateVariables.
    bool serializePrivateFields = false;
    const CommonScriptingClasses* commonClasses = nullptr;
    // 0 for the behaviour's own instance; each nested object one more.
    int depth = 0;
};

// The context of a script behaviour's instance; false without a script host
// (no common classes) or without instance and class.
bool MakeScriptTransferContext(MonoObject* instance, MonoClass* klass, ScriptTransferContext& outContext);

// Transfers the object's fields with one transfer kind (TypeTreeBuilder,
// StreamWriteTransfer, StreamReadTransfer, ReferenceRemapTransfer).
template<class TransferFunction>
void TransferScriptFields(const ScriptTransferContext& context, TransferFunction& transfer);

// The native curve of a VeltoEngine.AnimationCurve field; a null field first
// gets a new curve (its constructor run, which gives it its native curve).
// Null when that failed.
AnimationCurve* GetOrCreateAnimationCurve(MonoObject* object, MonoClassField* field, MonoClass* curveClass);

// True when the class itself (its bases are not asked) carries
// VeltoEngine.SerializePrivateVariables.
bool HasSerializePrivateVariables(MonoClass* klass);

// True when the field takes part in the walk of its declaring class: not
// static, read-only or marked not to serialize, and public, or marked with
// VeltoEngine.SerializeField, or of a class that serializes private fields.
bool IsSerializedScriptField(MonoClassField* field);

// True when objects of the class nest in a script's data: the class is marked
// serializable and belongs to one of the script host's assemblies (not the
// core library).
bool IsNestedScriptClass(MonoClass* klass);

// The type name of a reference to an engine object of the managed class:
// "PPtr<$" + class name + ">", as long as the name is.
std::string BuildScriptPPtrTypeName(MonoClass* klass);

} // namespace Velto
