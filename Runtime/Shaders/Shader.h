#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

#include <memory>
#include <string>
#include <vector>

namespace Velto {

class ChannelAssigns;
class Material;
namespace ShaderText {
class IntShader;
class KeywordQueries;
class Pass;
class ShaderPropertySheet;
} // namespace ShaderText

// A shader's ShaderText text (the text asset's "m_Script") and the runtime
// shader built from it. Rebuilt when its text is set or the device is
// recreated; falls back to the built-in magenta "Default" runtime shader when
// its text yields nothing that can run. Main thread.
class Shader : public TextAsset {
    VELTO_DECLARE_OBJECT_CLASS(Shader, TextAsset)
    VELTO_DECLARE_TRANSFER()
public:
    Shader(AllocatorLabel label, ObjectCreationMode mode);

    void AfterDataRead() override;
    void ActivateAfterLoad(int loadMode) override;
    // The name the text declares.
    const char* GetName() const override { return m_ShaderName.c_str(); }

    // Stores the text and builds it; true when it gave more than the default.
    bool SetScriptText(const std::string& text) override;
    void ParseAndBuild(const std::string& text);
    void PostBuild();

    bool IsSupported() const;
    bool NeedsParsing() const { return m_NeedsParsing; }
    const std::string& GetShaderName() const { return m_ShaderName; }
    ShaderText::IntShader* GetIntShader() const { return m_IntShader; }
    ShaderText::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    ShaderText::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int GetPassCount(int subShaderIndex) const;

    // The channels of the applied pass, or null (no such pass, or a grab pass).
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, const ShaderText::ShaderPropertySheet* sheet);
    std::unique_ptr<ShaderText::ShaderPropertySheet> CreatePropertySheet() const;
    int FindSubShaderWithTagValue(int tagNameID, int tagValueID) const;

    // Materials that built their sheets from this shader.
    void AddUser(Material* material);
    void RemoveUser(Material* material);
    const std::vector<Material*>& GetUsers() const { return m_Users; }

    static ShaderText::IntShader* GetDefaultIntShader() { return s_DefaultIntShader; }
    static void UnloadAll();
    static void ReloadAll();
    // Engine shutdown: the default runtime shader and the shader globals.
    static void CleanupDefault();

    // Told, in the order added, that a shader is being destroyed (the shader
    // name registry forgets it).
    using DestroyedListener = void (*)(Shader* shader);
    static void AddDestroyedListener(DestroyedListener listener);
    static void RemoveDestroyedListener(DestroyedListener listener);

protected:
    ~Shader() override;

private:
    void ClearShadowPasses();
    void DropIntShader();

    ShaderText::IntShader* m_IntShader = nullptr;
    ShaderText::Pass* m_ShadowCasterPass = nullptr;
    ShaderText::Pass* m_ShadowCollectorPass = nullptr;
    std::vector<Material*> m_Users;
    std::string m_ShaderName;
    bool m_NeedsParsing = false;

    static ShaderText::IntShader* s_DefaultIntShader;
};

// The shader object of the default runtime shader, made on first call.
Shader* GetDefaultShader();
// Engine shutdown: the default shader object, the default runtime shader and
// the shader language's globals and keyword registry.
void CleanupShaderSystem();

// Registers the shader and material classes with the class registry.
void RegisterShaderClasses();
// The keyword registry's answers to the shader text (its KeywordQueries),
// which start-up installs.
ShaderText::KeywordQueries& GetShaderKeywordRegistryQueries();

} // namespace Velto
