/*
 * Gathers script-facing helpers built on the Mono embedding API. It vets a class before a
 * scriptable object gets its native behaviour, and queues named method calls through the
 * delayed-call manager. It also looks up instance methods along a class's parent chain, maps
 * managed classes and types to engine data, and wraps asynchronous operations in managed handles.
 * Most helpers fetch the live MonoManager each time and answer null, false or -1 when it is
 * absent. ScheduleInvoke hands a heap copy of the method name to the delayed-call manager together
 * with FreeMethodName, and InvokeDelayedMethod reads that copy back when the call runs.
 */
#include "Runtime/Mono/ScriptingUtility.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace Velto {

namespace {

// Only classes of this namespace are mapped to engine class IDs by ManagedClassToClassID.
constexpr const char* kEngineNamespace = "VeltoEngine";

// The first method of the class chain that is an instance method and passes the test.
template<class Test>
MonoMethod* FindInstanceMethod(MonoClass* klass, Test test)
{
    // Walks from the class up through its parents, so a derived class's method wins over a base
    // method that also passes; a null class gives null at once.
    for (; klass != nullptr; klass = mono_class_get_parent(klass)) {
        // The Mono iterator cookie must start as null for each class; mono_class_get_methods gives
        // null once that class's own methods run out.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator)) {
            // Static methods are skipped before the test runs.
            if (!IsStaticMethod(method) && test(method))
                return method;
        }
    }
    return nullptr;
}

// The delayed call of ScheduleInvoke; the user data is the method name.
void InvokeDelayedMethod(Object* object, void* userData)
{
    // An object that is not a MonoBehaviour, or a behaviour without a managed instance, is skipped
    // quietly, so the queued call does nothing.
    MonoBehaviour* behaviour = DynamicObjectCast<MonoBehaviour>(object);
    if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

// Releases the name copied by ScheduleInvoke, using delete[] to match its new[].
void FreeMethodName(void* userData)
{
    delete[] static_cast<char*>(userData);
}

} // namespace

const CommonScriptingClasses* CommonClasses()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// ---- Scriptable objects ----

MonoScript* CreateScriptableObjectFromType(MonoClass* klass)
{
    // The checks run in this order, and the first that fails logs its error and gives null: null
    // class, no script for the class, a script kind other than scriptable object or editor script,
    // then a script whose class did not compile.
    if (klass == nullptr) {
        VELTO_ERROR("Instance couldn't be created because type was null.");
        return nullptr;
    }
    // The name is taken before the script checks so that each error line can print it.
    const std::string name = GetClassNameString(klass);
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? manager->FindScriptByManagedClass(klass) : nullptr;
    if (script == nullptr) {
        VELTO_ERROR("Instance of %s couldn't be created because there is no script with that name.", name.c_str());
        return nullptr;
    }
    const ScriptKind kind = script->GetScriptKind();
    if (kind != kScriptKindScriptableObject && kind != kScriptKindEditorScript) {
        VELTO_ERROR("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                    name.c_str());
        return nullptr;
    }
    if (script->GetClass() == nullptr) {
        VELTO_ERROR("Instance of %s couldn't be created. All script needs to successfully compile first!",
                    name.c_str());
        return nullptr;
    }
    return script;
}

void ConstructScriptableObject(MonoObject* managed)
{
    // Only a managed object whose instance ID is still 0 goes on; a null object or one with an ID
    // returns at once.
    if (managed == nullptr || reinterpret_cast<const ManagedEngineObject*>(managed)->instanceID != 0)
        return;
    MonoClass* klass = mono_object_get_class(managed);
    const char* space = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // The dot is printed only for a non-empty namespace; e.g. class Foo without a namespace prints
    // as "Foo must be instantiated ... instead of new Foo."
    VELTO_WARNING("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                  space, space[0] != '\0' ? "." : "", name, name);
    MonoScript* script = CreateScriptableObjectFromType(klass);
    if (script == nullptr)
        return;
    // The new behaviour is bound to the existing managed object instead of a fresh one, then reset
    // and activated.
    MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(script), managed);
    ResetAndActivateCreatedObject(*behaviour);
}

void ResetAndActivateCreatedObject(Object& object)
{
    object.ResetToDefaults();
    object.ResetToFitObject();
    object.ActivateAfterLoad(kActivateInstantiated);
}

// ---- Timed calls ----

bool ScheduleInvoke(MonoBehaviour* behaviour, const std::string& methodName, float delay, float repeatRate)
{
    // Written as a negation so that a NaN rate, which fails both comparisons, is refused too; e.g.
    // 0.5 and 0 pass, while 0.000001 and -1 give false.
    if (!(repeatRate > kMinimumInvokeRepeatRate || repeatRate == 0.0f))
        return false;
    DelayedCallManager* manager = GetDelayedCallManager();
    // Without a delayed-call manager nothing is queued, but the answer stays true because the rate
    // itself was valid.
    if (manager == nullptr)
        return true;
    // The name and its terminator are copied into a buffer passed with FreeMethodName as its
    // release function, so the caller's string need not outlive the call.
    char* name = new char[methodName.size() + 1];
    std::memcpy(name, methodName.c_str(), methodName.size() + 1);
    // A null behaviour is queued under instance ID 0; the call is flagged to run both after fixed
    // steps and after Update.
    manager->QueueDelayedCall(&InvokeDelayedMethod, behaviour != nullptr ? behaviour->GetInstanceID() : 0, delay,
                              name, repeatRate, &FreeMethodName, kRunAfterFixedStep | kRunAfterUpdate);
    return true;
}

// ---- Method lookups ----

MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name)
{
    // The exact name is compared first, so the parameter count is read only for a name match.
    return FindInstanceMethod(klass, [name](MonoMethod* method) {
        return std::strcmp(mono_method_get_name(method), name) == 0 && GetMethodParameterCount(method) == 0;
    });
}

MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix)
{
    // The suffix length is measured once, outside the per-method test.
    const size_t suffixLength = std::strlen(suffix);
    return FindInstanceMethod(klass, [suffix, suffixLength](MonoMethod* method) {
        const char* name = mono_method_get_name(method);
        const size_t length = std::strlen(name);
        // Names shorter than the suffix are rejected before the pointer arithmetic; e.g. "PingRPC"
        // (7) against "RPC" (3) compares from offset 4. An empty suffix matches the first instance
        // method found.
        return length >= suffixLength && std::strcmp(name + length - suffixLength, suffix) == 0;
    });
}

// ---- Managed types ----

MonoClass* ManagedTypeToClass(MonoObject* systemType)
{
    if (systemType == nullptr)
        return nullptr;
    // Goes from the reflection object to its MonoType, then to the class; a null at either step
    // gives null.
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(systemType));
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

ClassID ManagedClassToClassID(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass)) {
        if (std::strcmp(mono_class_get_namespace(klass), kEngineNamespace) != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        // ScriptableObject is looked up under the name MonoBehaviour, so any ScriptableObject
        // subclass maps to MonoBehaviour's ID.
        if (std::strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const ClassID classID = ClassNameToID(name);
        // A class of the namespace whose name ClassNameToID does not know (-1) lets the walk go on
        // to its parent.
        if (classID != -1)
            return classID;
    }
    return -1;
}

bool IsEngineClassNotScript(MonoClass* klass)
{
    const MonoManager* manager = GetMonoManager();
    // A class from any other image, or any class while the manager or its engine image is missing,
    // gives false.
    if (klass == nullptr || manager == nullptr || manager->GetEngineImage() == nullptr ||
        mono_class_get_image(klass) != manager->GetEngineImage())
        return false;
    MonoClass* monoBehaviour = manager->GetCommonClasses().monoBehaviour;
    // When the MonoBehaviour class is unknown, every engine-image class counts; the final 0 keeps
    // interfaces out of the subclass test.
    return monoBehaviour == nullptr || !mono_class_is_subclass_of(klass, monoBehaviour, 0);
}

MonoClassField* GetListItemsField(int typeCode, MonoType* type)
{
    if (typeCode != MONO_TYPE_GENERICINST || type == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_mono_type(type);
    // The name alone would also accept a user class named List`1, so the class must come from the
    // core library image as well.
    if (klass == nullptr || std::strcmp(mono_class_get_name(klass), "List`1") != 0 ||
        mono_class_get_image(klass) != mono_get_corlib())
        return nullptr;
    return mono_class_get_field_from_name(klass, "_items");
}

MonoClassField* GetListCountField(MonoClass* listClass)
{
    if (listClass == nullptr)
        return nullptr;
    MonoClassField* field = mono_class_get_field_from_name(listClass, "_size");
    // The field must be a 32-bit int (MONO_TYPE_I4); a field of that name with another type gives
    // null.
    return field != nullptr && mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_I4 ? field : nullptr;
}

std::string GetClassNameString(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

bool ReturnsEnumerator(MonoMethod* method)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (method == nullptr || common == nullptr || common->iEnumerator == nullptr)
        return false;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    // Only a return type that is exactly the IEnumerator class counts; a generic IEnumerator<T> or
    // a class implementing IEnumerator does not.
    return returnType != nullptr && mono_type_get_type(returnType) == MONO_TYPE_CLASS &&
           mono_class_from_mono_type(returnType) == common->iEnumerator;
}

int GetMethodParameterCount(MonoMethod* method)
{
    // Expects a non-null method; unlike ReturnsEnumerator, nothing here checks for null.
    return static_cast<int>(mono_signature_get_param_count(mono_method_signature(method)));
}

// ---- Asynchronous operations ----

namespace {

// A managed handle of the class (VeltoEngine.AsyncOperation or a subclass)
// holding one reference of the operation of its own.
MonoObject* CreateManagedOperationOfClass(AsyncOperation* operation, MonoClass* klass)
{
    // A null operation or class gives null without taking a reference.
    if (operation == nullptr || klass == nullptr)
        return nullptr;
    MonoObject* managed = CreateManagedInstance(klass);
    if (managed == nullptr)
        return nullptr;
    // The reference is taken only after the managed object exists, so a failed creation leaves the
    // operation's count unchanged.
    operation->Retain();
    reinterpret_cast<ManagedWrapper*>(managed)->nativeRecord = operation;
    return managed;
}

} // namespace

MonoObject* CreateManagedAsyncOperation(AsyncOperation* operation)
{
    const CommonScriptingClasses* common = CommonClasses();
    // Missing common classes give a null class, so the result is null.
    return CreateManagedOperationOfClass(operation, common != nullptr ? common->asyncOperation : nullptr);
}

MonoObject* CreateManagedAssetBundleCreateRequest(AsyncOperation* request)
{
    const CommonScriptingClasses* common = CommonClasses();
    return CreateManagedOperationOfClass(request, common != nullptr ? common->assetBundleCreateRequest : nullptr);
}

} // namespace Velto
