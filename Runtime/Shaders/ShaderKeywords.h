#pragma once
#include <cstdint>
#include <string>

namespace Velto {

// Shader keywords: numbered names whose active set chooses among the
// sub-programs of a pass. 0-15 are built in (SPOT ... SOFTPARTICLES_ON);
// further names get 16 to 30; every name after that shares 31.
int GetShaderKeyword(const std::string& name);
// The number of a registered name, -1 when it is not registered.
int FindShaderKeyword(const std::string& name);
int GetShaderKeywordCount();

// Frees the registry (part of the shader system's shutdown).
void CleanupShaderKeywords();

// Bit k set while keyword k is active. Lights, shadows, lightmaps and cameras
// set and clear bits before they draw; sub-program choice reads it.
extern uint32_t g_ShaderKeywords;

} // namespace Velto
