#pragma once
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoTypes.h"

#include <memory>
#include <string>

namespace Velto {

struct ScriptMethodCache;

// A script asset: names one managed class by assembly, namespace and class
// name. When it is read or activated it finds the class, classifies it
// (ScriptKind) and resolves, once for every behaviour running it, the methods
// the engine calls (ScriptMethodCache). Invalid methods are reported here,
// once per rebuild, and left out. Main thread.
class MonoScript : public TextAsset {
    VELTO_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    VELTO_DECLARE_TRANSFER()
public:
    MonoScript(AllocatorLabel label, ObjectCreationMode mode);

    // Rebuilds unless mode bit 1 is set (objects read on the loading thread
    // were rebuilt by AfterDataRead).
    void ActivateAfterLoad(int loadMode) override;
    void AfterDataRead() override;
    bool SkipsReferenceScan() const override { return true; }

    // Finds the class through the manager's assemblies and builds the cache
    // (missing class: kind 4, no methods).
    void RebuildFromClass();
    // Classifies the class and binds its methods; true when methods were
    // bound (kinds behaviour, scriptable object and editor script).
    bool BuildScriptMethodCache(MonoClass* klass);

    // Names the class (the run-time scripts made for classes without an asset).
    void SetClass(const std::string& className, const std::string& space, const std::string& assemblyName,
                  bool isEditorScript);

    // The class found at the last rebuild (also for kinds 2 and 5); null when none.
    MonoClass* GetClass() const { return m_Class; }
    ScriptKind GetScriptKind() const { return m_ScriptKind; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    const ScriptMethodCache& GetMethodCache() const { return *m_MethodCache; }

    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }

    // "m_ClassName"; namespace + "." + class name (the class name alone
    // without a namespace).
    std::string GetScriptClassName() const override { return m_ClassName; }
    std::string GetScriptFullClassName() const;
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }

protected:
    // Releases the managed instances of the behaviours running this script first.
    ~MonoScript() override;

private:
    void LogScriptError(const std::string& message) const;
    void BindCommonMethods();
    void BindMessageMethods();
    bool CheckOneParameter(MonoMethod* method, MonoClass* expected) const;
    bool CheckTwoParameters(MonoMethod* method, MonoClass* first, MonoClass* second) const;
    bool CheckMessageMethod(MonoMethod* method, int32_t messageID) const;

    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    MonoClass* m_Class = nullptr;
    std::unique_ptr<ScriptMethodCache> m_MethodCache;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    ScriptKind m_ScriptKind = kScriptKindNotCompiled;
    bool m_IsEditorScript = false;
};

// A run-time script asset for a class that has none: named after the class,
// in the class's assembly (display name), added to the manager's set and
// activated, which builds its cache.
MonoScript* CreateScriptForClass(MonoClass* klass);

// Told, in the order added, the name of every method carrying the "RPC"
// attribute while a script's method table is built (networking learns which
// methods other peers may call by name). Main thread only.
using RemoteProcedureNameListener = void (*)(const char* name);
void AddRemoteProcedureNameListener(RemoteProcedureNameListener listener);
void RemoveRemoteProcedureNameListener(RemoteProcedureNameListener listener);

} // namespace Velto
