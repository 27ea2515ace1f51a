#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <map>
#include <string>

namespace Velto {

class Shader;
namespace ShaderText {
class IntShader;
class ParsedShaderLookup;
} // namespace ShaderText

// Orders shader references by their instance IDs (signed).
struct ShaderPPtrLess {
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

// The shaders by name, kept two ways over the same entries: object to name
// (serialized as "m_ObjectToName") and name to objects (rebuilt after reads).
struct NameToObjectMap {
    using ObjectToName = std::map<PPtr<Shader>, std::string, ShaderPPtrLess>;
    using NameToObject = std::multimap<std::string, PPtr<Shader>>;

    ObjectToName objectToName;
    NameToObject nameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Rebuild();
};

// The global manager that knows every shader by name; answers shader look-ups
// by name from scripts, materials and shader fallbacks.
class ScriptMapper : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    ScriptMapper(AllocatorLabel label, ObjectCreationMode mode);

    bool SkipsReferenceScan() const override { return true; }

    // The shader registered under the name (an older name is looked up under
    // its current one), or null. Of several shaders with the name the last
    // one that is not hidden wins; when all are hidden, the first.
    Shader* LookupShaderByName(const std::string& name);
    // Forgets a destroyed shader; true when some name lost it.
    bool RemoveShader(Shader* shader);

    // Registers a shader under a name (how the maps are filled outside reads).
    void AddShader(Shader* shader, const std::string& name);
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

protected:
    ~ScriptMapper() override = default;

private:
    Shader* FindShadersByName(const std::string& name);

    NameToObjectMap m_Shaders;   // "m_Shaders"
};

// The script mapper of the manager table (slot 4), or null.
ScriptMapper* GetScriptMapper();
ScriptMapper* GetScriptMapperNoCheck();

// Older shader names and the names they go by now, in the order they are tried.
struct LegacyShaderName {
    const char* oldName;
    const char* currentName;
};
extern const LegacyShaderName kLegacyShaderNameTable[36];

// The runtime shader of the shader registered under the name, parsed and
// built first when it still needs it (the name of the shader being parsed is
// kept around the look-up and the nested parse); the default runtime shader
// for a shader that failed to build. The shader's instance ID goes to
// outInstanceID, 0 when no shader has the name (then null).
ShaderText::IntShader* LookupParsedShaderByName(const std::string& name, InstanceID* outInstanceID = nullptr);

// How the shader text conversion finds shaders by name (Fallback, UsePass):
// through the mapper's loaded shaders. Start-up installs it.
ShaderText::ParsedShaderLookup& GetScriptMapperShaderLookup();
// Destroyed shaders leave the mapper from now on (graphics start-up), or no
// longer (tests).
void ListenForDestroyedShaders();
void StopListeningForDestroyedShaders();

} // namespace Velto
