/*
 * Keeps one material per built-in shader file alive through an instance ID the caller holds. The
 * getter reuses the material that ID still names, or builds one from the camera environment's
 * built-in shader and records its ID. The destroyer deletes that material and zeroes the ID.
 */
#include "Runtime/Camera/BuiltinShaderMaterial.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Shaders/Material.h"

namespace Velto {

Material* GetBuiltinShaderMaterial(InstanceID& cache, const char* shaderFile, int hideFlags)
{
    if (Material* material = DynamicObjectCast<Material>(FindObjectInRegistry(cache)))
        return material;
    Shader* const shader = GetCameraEnvironment().FindBuiltinShader(shaderFile);
    if (shader == nullptr)
        return nullptr;
    Material* const material = Material::CreateWithShader(shader, hideFlags);
    // If creation fails the cache is left at 0, so the next call tries to build the material
    // again.
    cache = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void DestroyBuiltinShaderMaterial(InstanceID& cache)
{
    if (Material* material = DynamicObjectCast<Material>(FindObjectInRegistry(cache)))
        DeleteObjectInstance(material);
    cache = 0;
}

} // namespace Velto
