#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Mono/MonoTypes.h"

#include <string>

// Services several script-facing features share: scriptable objects made by
// managed code, timed calls of script methods, method lookups on managed
// classes and the managed-type utilities of component queries and field
// serialization. Main thread.
namespace Velto {

class AsyncOperation;
struct CommonScriptingClasses;
class MonoBehaviour;
class MonoScript;
class Object;

// The live manager's common classes; null while no manager exists.
const CommonScriptingClasses* CommonClasses();

// ---- Scriptable objects ----

// The script asset for a scriptable object of the class; each refusal is
// logged as an error and gives null.
MonoScript* CreateScriptableObjectFromType(MonoClass* klass);
// The native side of VeltoEngine.ScriptableObject's constructor: a managed
// object without an instance ID gets a behaviour without a game object
// (after the warning that scriptable objects are made by CreateInstance).
void ConstructScriptableObject(MonoObject* managed);
// ResetToDefaults, ResetToFitObject, then ActivateAfterLoad with mode 4.
void ResetAndActivateCreatedObject(Object& object);

// ---- Timed calls ----

// The smallest repeat rate above 0 that Invoke accepts (single precision).
inline constexpr float kMinimumInvokeRepeatRate = 0.00001f;
// Queues a call of the behaviour's parameterless method of that name after
// the delay, repeating at the repeat rate (0: once), in the delayed-call runs
// after fixed steps and after Update and LateUpdate. A repeat rate that is
// neither 0 nor above kMinimumInvokeRepeatRate queues nothing and gives false
// (the internal call raises).
bool ScheduleInvoke(MonoBehaviour* behaviour, const std::string& methodName, float delay, float repeatRate);

// ---- Method lookups (the class first, then each base class) ----

// Instance method of exactly that name without parameters.
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name);
// The first instance method whose name ends with the given text.
MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix);

// ---- Managed types ----

// The runtime class of a System.Type object; null for null.
MonoClass* ManagedTypeToClass(MonoObject* systemType);
// The engine class ID of the first class of the chain (the class, then its
// bases) that is an engine class of namespace VeltoEngine (ScriptableObject
// counts as MonoBehaviour); -1 when none.
ClassID ManagedClassToClassID(MonoClass* klass);
// A class of the engine assembly that is not VeltoEngine.MonoBehaviour nor
// derived from it: it names an engine class.
bool IsEngineClassNotScript(MonoClass* klass);
// For a System.Collections.Generic.List`1 instance type of the core library
// (type code 21), the field holding its item array ("_items"); null for
// anything else.
MonoClassField* GetListItemsField(int typeCode, MonoType* type);
// The int field holding the element count of a list class ("_size"); null
// when the class has none. Looked up by name: the field the runtime stores
// right after the item array is a reference, not the count.
MonoClassField* GetListCountField(MonoClass* listClass);
std::string GetClassNameString(MonoClass* klass);
// True when the method is declared to return System.Collections.IEnumerator.
bool ReturnsEnumerator(MonoMethod* method);
int GetMethodParameterCount(MonoMethod* method);

// ---- Asynchronous operations ----

// A managed VeltoEngine.AsyncOperation holding one reference of the operation
// of its own (given back when it is finalized); null without the class.
MonoObject* CreateManagedAsyncOperation(AsyncOperation* operation);
// The same as a VeltoEngine.AssetBundleCreateRequest, whose assetBundle
// property answers the request's bundle.
MonoObject* CreateManagedAssetBundleCreateRequest(AsyncOperation* request);

} // namespace Velto
