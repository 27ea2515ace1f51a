/*
 * Builds the table of callbacks the scene model uses to query the script host: a script asset's
 * kind and class, lookups of script assets by managed class or name, class relationships, required
 * components, and a behaviour's script binding. Most entries forward to MonoManager, MonoScript,
 * MonoBehaviour or the Mono embedding API. The helpers return null, or add nothing, when no
 * manager exists.
 */
#include "Runtime/Mono/ScriptHostServices.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>
#include <string>
#include <vector>

namespace Velto {

namespace {

MonoScript* FindByManagedClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptByManagedClass(klass) : nullptr;
}

MonoScript* FindByClassName(const char* className)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
}

// The first behaviour class of the name in the script assemblies (after the
// engine's and the skipped one), in their order.
MonoClass* BehaviourClassByName(const char* className)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* behaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    if (behaviour == nullptr)
        return nullptr;
    const std::string name(className);
    // Splits at the last dot: "Game.Ui.Menu" gives namespace "Game.Ui" and class "Menu", and a
    // name without a dot gets an empty namespace.
    const size_t dot = name.rfind('.');
    const std::string space = dot == std::string::npos ? "" : name.substr(0, dot);
    const std::string plain = dot == std::string::npos ? name : name.substr(dot + 1);
    // The scan starts at the assembly after kSkippedAssemblyIndex, so earlier assemblies are never
    // searched, and the first match in index order wins.
    for (int i = MonoManager::kSkippedAssemblyIndex + 1; i < manager->GetAssemblyCount(); ++i) {
        MonoImage* image = manager->GetAssemblyImage(i);
        MonoClass* klass = image != nullptr ? mono_class_from_name(image, space.c_str(), plain.c_str()) : nullptr;
        // The base behaviour class itself is excluded. Passing 0 means implemented interfaces do
        // not count toward the subclass test.
        if (klass != nullptr && klass != behaviour && mono_class_is_subclass_of(klass, behaviour, 0) != 0)
            return klass;
    }
    return nullptr;
}

MonoClass* ManagedClassForClassID(ClassID classID)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetScriptingClassForClassID(classID) : nullptr;
}

// The types of the class's required-components query, in array order.
void RequiredComponentClasses(MonoClass* scriptClass, std::vector<MonoClass*>& outClasses)
{
    const MonoManager* manager = GetMonoManager();
    MonoMethod* query = manager != nullptr ? manager->GetCommonClasses().getRequiredComponents : nullptr;
    if (query == nullptr)
        return;
    // The managed query takes a System.Type, so the class is wrapped as its reflection type object
    // in the current domain.
    MonoObject* type = reinterpret_cast<MonoObject*>(
        mono_type_get_object(mono_domain_get(), mono_class_get_type(scriptClass)));
    MonoArray* types =
        reinterpret_cast<MonoArray*>(InvokeManagedMethodChecked(mono_method_get_class(query), nullptr, query, type, 0));
    if (types == nullptr)
        return;
    for (uintptr_t i = 0; i < mono_array_length(types); ++i)
        outClasses.push_back(ManagedTypeToClass(mono_array_get(types, MonoObject*, i)));
}

// A generic type definition carries its arity in its name ("Pool`1"); an
// instance of one is a generic instance type.
bool IsGenericClass(MonoClass* klass)
{
    // Either test suffices: a backtick in the name, as in "Pool`1", or a type tag of
    // MONO_TYPE_GENERICINST.
    return std::strchr(mono_class_get_name(klass), '`') != nullptr ||
           mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

} // namespace

ScriptComponentServices MakeScriptComponentServices()
{
    ScriptComponentServices services;
    services.getScriptKind = [](MonoScript* script) { return script->GetScriptKind(); };
    services.isEditorScript = [](MonoScript* script) { return script->IsEditorScript(); };
    services.getScriptClass = [](MonoScript* script) { return script->GetClass(); };
    services.findScriptByManagedClass = &FindByManagedClass;
    services.findScriptByClassName = &FindByClassName;
    services.createScriptForManagedClass = &CreateScriptForClass;
    services.findBehaviourClassByName = &BehaviourClassByName;
    // Tests the interface bit of the class's type attribute flags.
    services.isInterface = [](MonoClass* klass) { return (mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE) != 0; };
    services.isGeneric = &IsGenericClass;
    services.getClassName = [](MonoClass* klass) { return mono_class_get_name(klass); };
    services.getClassNamespace = [](MonoClass* klass) { return mono_class_get_namespace(klass); };
    services.isSubclassOf = [](MonoClass* klass, MonoClass* parent) {
        // Passing 1 lets an implemented interface count as a parent, unlike the subclass test in
        // BehaviourClassByName.
        return mono_class_is_subclass_of(klass, parent, 1) != 0;
    };
    services.isNativeEngineClass = &IsEngineClassNotScript;
    services.getManagedClassForClassID = &ManagedClassForClassID;
    services.getRequiredComponentClasses = &RequiredComponentClasses;
    services.getObjectClass = [](MonoObject* managed) { return mono_object_get_class(managed); };
    services.getBehaviourScript = [](MonoBehaviour* behaviour) { return behaviour->GetScript().Get(); };
    services.setBehaviourScript = [](MonoBehaviour* behaviour, MonoScript* script) {
        behaviour->SetScript(PPtr<MonoScript>(script));
    };
    services.isBehaviourBeingDestroyed = [](MonoBehaviour* behaviour) { return behaviour->IsDestroying(); };
    services.prepareBehaviourUnload = [](MonoBehaviour* behaviour) { return behaviour->WillUnloadScriptObject(); };
    services.rebuildBehaviourManagedInstance = [](MonoBehaviour* behaviour) {
        behaviour->RebuildMonoInstance(nullptr);
    };
    return services;
}

} // namespace Velto
