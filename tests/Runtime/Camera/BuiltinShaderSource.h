#pragma once
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Support/TestPaths.h"

#include <map>
#include <string>

namespace Velto::Testing {

// Built-in shaders made from their source files (VELTO_BUILTIN_SHADER_DIR),
// one per file name, kept until DeleteBuiltinShaders. Serves as a test camera
// environment's findBuiltinShader.
inline std::map<std::string, Shader*>& BuiltinShaders()
{
    static std::map<std::string, Shader*> shaders;
    return shaders;
}

inline Shader* LoadBuiltinShader(const char* fileName)
{
    Shader*& shader = BuiltinShaders()[fileName];
    if (shader == nullptr) {
        std::string text;
        if (!ReadFileToString(text, std::string(VELTO_BUILTIN_SHADER_DIR + "/") + fileName))
            return nullptr;
        shader = CreateObjectOfClass<Shader>();
        shader->SetScriptText(text);
    }
    return shader;
}

inline void DeleteBuiltinShaders()
{
    for (auto& [name, shader] : BuiltinShaders()) {
        if (shader != nullptr)
            DeleteObjectInstance(shader);
    }
    BuiltinShaders().clear();
}

} // namespace Velto::Testing
