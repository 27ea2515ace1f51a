/*
 * Turns a script asset's class reference into a classified class and a table of engine-callable
 * methods indexed by slot. Reading or activation runs RebuildFromClass, which asks the MonoManager
 * for the class and passes it to BuildScriptMethodCache. That method clears the old cache, sets
 * the kind, gathers instance methods by name and reports RPC-marked names to listeners. It then
 * fills the common-method slots, followed by one slot per message, and each slot keeps a method
 * only if its signature passes the checks here; a failure logs against the script and leaves the
 * slot null. MakeThunk later builds a direct-call thunk for one slot of the finished table, and
 * the destructor detaches behaviours still running the script.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Notification.h"

#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(MonoScript, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(MonoScript)

const char* const kCommonScriptMethodNames[kCommonScriptMethodCount] = {
    "Update",  "LateUpdate",     "FixedUpdate",       "Awake",         "Start",        "Main",
    "OnRenderObject", "OnEnable", "OnDisable",        "OnDisableINTERNAL", "Start",     "Main",
    "OnRenderImage",  "OnDrawGizmos", "OnGUI",         "OnValidate",    "OnSerializeNetworkView",
    "OnNetworkInstantiate", "OnDestroy",
};

// A plain name lookup in the map built by BuildScriptMethodCache; overloads share one entry, so
// only the method stored first for a name can be found.
MonoMethod* ScriptMethodCache::FindMethod(const char* name) const
{
    const auto found = methodMap.find(name);
    return found != methodMap.end() ? found->second : nullptr;
}

void ScriptMethodCache::MakeThunk(size_t slot) const
{
    // The slot is reset to kNone first, so a method that fails any test below leaves no stale
    // thunk from an earlier call.
    ThunkSlot& entry = thunks[slot];
    entry.state = ThunkSlot::kNone;
    MonoMethod* method = slot < methods.size() ? methods[slot] : nullptr;
    // Only instance methods with no parameters and a void return get a thunk; a slot past the end
    // of methods, or an unbound slot, is treated as empty.
    if (method == nullptr || IsStaticMethod(method) || GetMethodParameterCount(method) != 0)
        return;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    if (returnType == nullptr || mono_type_get_type(returnType) != MONO_TYPE_VOID)
        return;
    // The state becomes kMade only when the runtime actually returned a thunk; a null result
    // leaves it kNone.
    entry.thunk = reinterpret_cast<ScriptMethodThunk>(mono_method_get_unmanaged_thunk(method));
    if (entry.thunk != nullptr)
        entry.state = ThunkSlot::kMade;
}

namespace {

constexpr const char* kEngineNamespace = "VeltoEngine";
// constinit gives the listener list its value at compile time, so listeners can be added before
// dynamic initialisers run.
constinit Notification<const char*> g_RemoteProcedureNames;

int ParameterCount(MonoMethod* method)
{
    return GetMethodParameterCount(method);
}

// The class of parameter index (0 or 1) of the method.
MonoClass* ParameterClass(MonoMethod* method, int index)
{
    void* iterator = nullptr;
    MonoType* type = nullptr;
    // The signature iterator advances one parameter per call, so index + 1 calls land on parameter
    // index; when the method has fewer parameters, the result is null.
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(mono_method_signature(method), &iterator);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

int ParameterTypeCode(MonoMethod* method)
{
    void* iterator = nullptr;
    // The runtime type code of the first parameter, or 0 when there is none; used for the bool,
    // int and float message parameters.
    MonoType* type = mono_signature_get_params(mono_method_signature(method), &iterator);
    return type != nullptr ? mono_type_get_type(type) : 0;
}

// The parameter accepts the expected class: System.Object, or a class the
// expected one is or derives from (interfaces included).
bool ParameterAccepts(MonoClass* parameter, MonoClass* expected)
{
    if (parameter == nullptr)
        return false;
    // A parameter declared as System.Object accepts every value, even when the expected class is
    // null.
    if (parameter == mono_get_object_class())
        return true;
    // The order is expected, then parameter: a method taking a base class or an interface of the
    // expected class is accepted, and one taking a more derived class is not.
    return expected != nullptr && mono_class_is_subclass_of(expected, parameter, 1);
}

std::string ClassName(MonoClass* klass)
{
    return GetClassNameString(klass);
}

bool IsEditorOrScriptableKind(ScriptKind kind)
{
    return kind == kScriptKindBehaviour || kind == kScriptKindScriptableObject || kind == kScriptKindEditorScript;
}

} // namespace

MonoScript::MonoScript(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_MethodCache(std::make_unique<ScriptMethodCache>())
{
}

MonoScript::~MonoScript()
{
    // The behaviours running this script lose their instances first.
    std::vector<Object*> behaviours;
    // Every MonoBehaviour object is scanned, because behaviours keep only a reference to their
    // script and not the reverse.
    FindObjectsOfClass(ClassIDs::MonoBehaviour, &behaviours, false);
    for (Object* object : behaviours) {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // A script without an instance ID (0) matches no behaviour, so it releases nothing.
        if (behaviour->GetScript().GetInstanceID() == GetInstanceID() && GetInstanceID() != 0)
            behaviour->ReleaseMonoInstanceForScriptUnload();
    }
}

// The text fields of the text asset are not part of a script asset's file form.
template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The version and the field order below fix the file layout; reading and writing both follow
    // this one sequence.
    transfer.SetVersion(4);
    transfer.TransferSInt32(m_ExecutionOrder, "m_ExecutionOrder");
    transfer.TransferUInt32(m_PropertiesHash, "m_PropertiesHash");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Transfer(m_Namespace, "m_Namespace");
    transfer.Transfer(m_AssemblyName, "m_AssemblyName");
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
}

void MonoScript::ActivateAfterLoad(int loadMode)
{
    if ((loadMode & 2) == 0)
        RebuildFromClass();
}

void MonoScript::AfterDataRead()
{
    RebuildFromClass();
}

void MonoScript::SetClass(const std::string& className, const std::string& space, const std::string& assemblyName,
                          bool isEditorScript)
{
    m_ClassName = className;
    m_Namespace = space;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

void MonoScript::RebuildFromClass()
{
    const MonoManager* manager = GetMonoManager();
    // Without a manager the class is null, and the cache ends up in the missing-class state.
    MonoClass* klass = manager != nullptr ? manager->LookupScriptClass(m_AssemblyName.c_str(), m_Namespace.c_str(),
                                                                        m_ClassName.c_str())
                                          : nullptr;
    BuildScriptMethodCache(klass);
}

// ---- Method cache ----

bool MonoScript::BuildScriptMethodCache(MonoClass* klass)
{
    m_Class = nullptr;
    m_MethodCache->Clear();
    // This runs before any early return, so behaviours never keep pointers into the cleared table,
    // even when the new class is missing or abstract.
    InvalidateBehaviourDirectCalls();   // they hold entries of the old table
    if (klass == nullptr) {
        m_ScriptKind = kScriptKindMissingClass;
        return false;
    }
    m_Class = klass;
    // An abstract class keeps m_Class but binds no methods, since it can never be instantiated.
    if ((mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0) {
        m_ScriptKind = kScriptKindAbstract;
        return false;
    }
    const MonoManager* manager = GetMonoManager();
    MonoClass* monoBehaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    MonoClass* scriptableObject = manager != nullptr ? manager->GetCommonClasses().scriptableObject : nullptr;
    // The behaviour test comes first, so a class deriving from MonoBehaviour is never classed as a
    // scriptable object.
    if (monoBehaviour != nullptr && mono_class_is_subclass_of(klass, monoBehaviour, 1))
        m_ScriptKind = kScriptKindBehaviour;
    else if (scriptableObject != nullptr && mono_class_is_subclass_of(klass, scriptableObject, 1))
        m_ScriptKind = kScriptKindScriptableObject;
    else
        m_ScriptKind = kScriptKindOtherClass;
    // For an editor-flagged script, a scriptable object becomes an editor script and a behaviour
    // becomes another class, which gets no methods below.
    if (m_IsEditorScript) {
        if (m_ScriptKind == kScriptKindScriptableObject)
            m_ScriptKind = kScriptKindEditorScript;
        else if (m_ScriptKind == kScriptKindBehaviour)
            m_ScriptKind = kScriptKindOtherClass;
    }
    if (!IsEditorOrScriptableKind(m_ScriptKind))
        return false;

    // A derived class's method hides a base method of the same name; the
    // methods of MonoBehaviour and its bases are never entered.
    for (MonoClass* current = klass; current != nullptr && current != monoBehaviour;
         current = mono_class_get_parent(current)) {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator)) {
            if (IsStaticMethod(method))
                continue;
            m_MethodCache->methodMap.emplace(mono_method_get_name(method), method);
        }
    }
    // Networking learns which methods other peers may call by name.
    MonoClass* rpcAttribute = manager != nullptr ? manager->GetCommonClasses().rpc : nullptr;
    // Attribute checks are skipped entirely when nobody listens, since they cost a metadata query
    // per method.
    if (g_RemoteProcedureNames.GetListenerCount() != 0 && rpcAttribute != nullptr) {
        for (const auto& [name, method] : m_MethodCache->methodMap) {
            if (MethodHasAttribute(method, rpcAttribute))
                g_RemoteProcedureNames.Notify(name.c_str());
        }
    }

    // Slots 0 to kCommonScriptMethodCount - 1 are the common names, and each message ID follows at
    // kCommonScriptMethodCount + ID. Every slot starts null.
    m_MethodCache->methods.assign(kCommonScriptMethodCount + GetMessageHandler().GetMessageCount(), nullptr);
    BindCommonMethods();
    BindMessageMethods();
    // Thunk slots index this table, so they are reset only after it is final.
    m_MethodCache->ResetThunks();
    return true;
}

void MonoScript::LogScriptError(const std::string& message) const
{
    VELTO_ERROR_OBJECT(GetInstanceID(), "%s", message.c_str());
}

void MonoScript::BindCommonMethods()
{
    const CommonScriptingClasses& common = GetRequiredMonoManager().GetCommonClasses();
    // "Start" and "Main" each appear twice in the name table, so each method is looked up once for
    // each of its two slots.
    for (int index = 0; index < kCommonScriptMethodCount; ++index) {
        const char* name = kCommonScriptMethodNames[index];
        MonoMethod* method = m_MethodCache->FindMethod(name);
        if (method == nullptr)
            continue;
        bool valid = true;
        // These three methods take parameters, so they are checked here and never reach the
        // coroutine test. OnSerializeNetworkView with 1 parameter must take the bit stream; any
        // other count goes to the two-parameter check, which rejects it unless it has exactly 2.
        if (index == kMethodOnSerializeNetworkView) {
            valid = ParameterCount(method) == 1
                        ? CheckOneParameter(method, common.bitStream)
                        : CheckTwoParameters(method, common.bitStream, common.networkMessageInfo);
        } else if (index == kMethodOnNetworkInstantiate) {
            valid = CheckOneParameter(method, common.networkMessageInfo);
        } else if (index == kMethodOnRenderImage) {
            valid = CheckTwoParameters(method, common.renderTexture, common.renderTexture);
        } else if (ParameterCount(method) != 0) {
            LogScriptError(std::string("Script error: ") + name + "() can not take parameters.");
            valid = false;
        } else if (ReturnsEnumerator(method)) {
            // A method returning an enumerator binds only to a coroutine slot. At the plain
            // Start/Main slot it is skipped silently, because the coroutine slot takes it; any
            // other name logs an error. A non-enumerator Start binds to both slots.
            const bool either = index == kMethodCoroutineStart || index == kMethodCoroutineMain;
            const bool plainOnly = index == kMethodStart || index == kMethodMain;
            if (!either && !plainOnly)
                LogScriptError(std::string("Script error: ") + name + "() can not be a coroutine.");
            valid = either;
        }
        if (valid)
            m_MethodCache->methods[static_cast<size_t>(index)] = method;
    }
}

void MonoScript::BindMessageMethods()
{
    const MessageHandler& handler = GetMessageHandler();
    for (int32_t messageID = 0; messageID < handler.GetMessageCount(); ++messageID) {
        const MessageIdentifier message = handler.GetMessageIdentifierByID(messageID);
        // Messages not marked for scripts leave their slots null even when the class has a method
        // of that name.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        MonoMethod* method = m_MethodCache->FindMethod(message.name);
        if (method != nullptr && CheckMessageMethod(method, messageID))
            m_MethodCache->methods[static_cast<size_t>(kCommonScriptMethodCount + messageID)] = method;
    }
}

bool MonoScript::CheckOneParameter(MonoMethod* method, MonoClass* expected) const
{
    const char* name = mono_method_get_name(method);
    if (ParameterCount(method) != 1) {
        LogScriptError(std::string("Script error: ") + name + ".\nThe function must have exactly 1 parameter.\n" +
                       "The function will be ignored.");
        return false;
    }
    // Example: OnNetworkInstantiate(object info) passes through the System.Object rule; a
    // parameter of an unrelated class logs the expected class name and is dropped.
    if (ParameterAccepts(ParameterClass(method, 0), expected))
        return true;
    LogScriptError(std::string("Script error: ") + name + ".\nThe function parameter has to be of type: " +
                   ClassName(expected) + "\nThe function will be ignored.");
    return false;
}

bool MonoScript::CheckTwoParameters(MonoMethod* method, MonoClass* first, MonoClass* second) const
{
    const char* name = mono_method_get_name(method);
    if (ParameterCount(method) != 2) {
        LogScriptError(std::string("Script error: ") + name + ".\nThe function must have exactly 2 parameters.\n" +
                       "The function will be ignored.");
        return false;
    }
    // Both parameters must pass; for OnRenderImage both must accept the render-texture class.
    if (ParameterAccepts(ParameterClass(method, 0), first) && ParameterAccepts(ParameterClass(method, 1), second))
        return true;
    LogScriptError(std::string("Script error: ") + name + ".\nThe function parameters have to of type: " +
                   ClassName(first) + " and " + ClassName(second) + "\nThe function will be ignored.");
    return false;
}

bool MonoScript::CheckMessageMethod(MonoMethod* method, int32_t messageID) const
{
    const MessageIdentifier message = GetMessageHandler().GetMessageIdentifierByID(messageID);
    const std::string prefix = std::string("Script error: ") + message.name + "\n";
    const char* suffix = "The message will be ignored.";
    const int count = ParameterCount(method);
    // Zero parameters is always accepted, even for messages that pass a value; more than one is
    // always rejected.
    if (count > 1) {
        LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix);
        return false;
    }
    if (count == 0)
        return true;
    const ClassID parameterClassID = message.parameterClassID;
    // A parameterClassID of 0 marks a message that passes nothing, so any parameter is an error.
    if (parameterClassID == 0) {
        LogScriptError(prefix + "The message may not have any parameters.\n" + suffix);
        return false;
    }

    const MonoManager* manager = GetMonoManager();
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    MonoClass* parameter = ParameterClass(method, 0);
    // The tests run from the most specific to the loosest. First comes the engine class named by
    // the message in the VeltoEngine namespace, then System.Object, then Collision, then an engine
    // base class, then any parameter for the controller-hit message, and last the bool, int and
    // float primitives.
    if (message.scriptParameterTypeName != nullptr && manager->GetEngineImage() != nullptr &&
        parameter == mono_class_from_name(manager->GetEngineImage(), kEngineNamespace, message.scriptParameterTypeName))
        return true;
    if (parameter == mono_get_object_class())
        return true;
    if (parameterClassID == ClassIDs::MessageParameterCollision && parameter != nullptr && parameter == common.collision)
        return true;
    // A parameter may be declared with a base class of what the message passes.
    const ClassID engineClass = ManagedClassToClassID(parameter);
    // ManagedClassToClassID gives -1 for non-engine classes, which skips this test.
    if (engineClass != -1 && IsDerivedFromClassID(parameterClassID, engineClass))
        return true;
    if (parameterClassID == ClassIDs::MessageParameterControllerHit)
        return true;
    const int typeCode = ParameterTypeCode(method);
    // Example: an int message accepts a C# int (I4), while a float parameter (R4) on that message
    // falls through to the error.
    if ((parameterClassID == ClassIDs::MessageParameterBool && typeCode == MONO_TYPE_BOOLEAN) ||
        (parameterClassID == ClassIDs::MessageParameterInt && typeCode == MONO_TYPE_I4) ||
        (parameterClassID == ClassIDs::MessageParameterFloat && typeCode == MONO_TYPE_R4))
        return true;

    const std::string expected =
        parameterClassID == ClassIDs::MessageParameterCollision ? "Collision" : ClassIDToName(parameterClassID);
    LogScriptError(prefix + "This message parameter has to be of type: " + expected + "\n" + suffix);
    return false;
}

// ---- Run-time scripts ----

void AddRemoteProcedureNameListener(RemoteProcedureNameListener listener)
{
    g_RemoteProcedureNames.AddListener(listener);
}

void RemoveRemoteProcedureNameListener(RemoteProcedureNameListener listener)
{
    g_RemoteProcedureNames.RemoveListener(listener);
}

MonoScript* CreateScriptForClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManager();
    if (klass == nullptr || manager == nullptr)
        return nullptr;
    MonoScript* script = CreateObjectOfClass<MonoScript>();
    script->ResetToDefaults();
    // The display name of the class's assembly is the same form LookupScriptClass later receives
    // on rebuild.
    char* assemblyName = mono_stringify_assembly_name(mono_assembly_get_name(mono_image_get_assembly(
        mono_class_get_image(klass))));
    script->SetName(mono_class_get_name(klass));
    script->SetClass(mono_class_get_name(klass), mono_class_get_namespace(klass),
                     assemblyName != nullptr ? assemblyName : "", false);
    // SetClass has already copied the name into m_AssemblyName, so the runtime's string can be
    // freed here.
    mono_free(assemblyName);
    manager->AddScript(script);
    // Activation rebuilds whenever the mode lacks bit value 2. The script is added to the manager
    // first, so the asset exists in the manager's set before its methods are bound.
    script->ActivateAfterLoad(kActivateInstantiated);
    return script;
}

} // namespace Velto
