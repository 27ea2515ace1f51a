#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

namespace Velto {

class Material;

// The material a built-in shader file draws with (flares, halos, blits): the
// one `cache` names, else made from the shader the camera environment finds
// (CameraEnvironment::FindBuiltinShader) with the hide flags and remembered
// in `cache`; null when the shader is missing.
Material* GetBuiltinShaderMaterial(InstanceID& cache, const char* shaderFile, int hideFlags);
// Destroys the material `cache` names and forgets it.
void DestroyBuiltinShaderMaterial(InstanceID& cache);

} // namespace Velto
