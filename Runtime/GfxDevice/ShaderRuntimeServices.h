#pragma once
#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

namespace Velto {

class Texture;
struct TextureUnitBinding;

namespace ShaderText {
class ShaderPropertySheet;
struct TextureStage;
struct VectorValue;
} // namespace ShaderText

// What the devices and the built-in textures ask of the shader runtime, which
// lies above them: property values of a sheet, the texture environments of
// texture properties and pass stages, and the built-in texture environments.
// The shader runtime installs its implementation when its classes register
// (InstallShaderRuntimeServices, Runtime/Shaders). Every entry always holds a
// function: until then the null implementation answers zero values, binds
// no texture and stores nothing. Main thread only.
struct ShaderRuntimeServices {
    const char* implementation = nullptr;   // null: the null implementation

    // ---- Property sheets (a null sheet reads the global sheet) ----
    float (*getFloat)(const ShaderText::ShaderPropertySheet* sheet, FastPropertyName name) =
        [](const ShaderText::ShaderPropertySheet*, FastPropertyName) { return 0.0f; };
    Vector4f (*getVector)(const ShaderText::ShaderPropertySheet* sheet, FastPropertyName name) =
        [](const ShaderText::ShaderPropertySheet*, FastPropertyName) { return Vector4f(0.0f, 0.0f, 0.0f, 0.0f); };
    // Valid until the sheet changes.
    const Matrix4x4f& (*getMatrix)(const ShaderText::ShaderPropertySheet* sheet, FastPropertyName name) =
        [](const ShaderText::ShaderPropertySheet*, FastPropertyName) -> const Matrix4x4f& {
        return Matrix4x4f::identity;
    };
    // A state value that may name a property, resolved against the sheet.
    Vector4f (*resolveVector)(const ShaderText::VectorValue& value, const ShaderText::ShaderPropertySheet* sheet) =
        [](const ShaderText::VectorValue&, const ShaderText::ShaderPropertySheet*) {
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        };

    // ---- Texture environments ----
    // The unit binding of the sheet's texture property, resolved for the
    // dimension a program declares.
    void (*prepareTexturePropertyBinding)(const ShaderText::ShaderPropertySheet* sheet, FastPropertyName name,
        int dimension, TextureUnitBinding& outBinding) =
        [](const ShaderText::ShaderPropertySheet*, FastPropertyName, int, TextureUnitBinding&) {};
    // The unit binding of a pass's texture stage.
    void (*prepareStageBinding)(const ShaderText::TextureStage& stage, const ShaderText::ShaderPropertySheet* sheet,
        TextureUnitBinding& outBinding) =
        [](const ShaderText::TextureStage&, const ShaderText::ShaderPropertySheet*, TextureUnitBinding&) {};
    // The dimension of the texture a stage samples (0 none assigned).
    int (*getStageTextureDimension)(const ShaderText::TextureStage& stage,
        const ShaderText::ShaderPropertySheet* sheet) =
        [](const ShaderText::TextureStage&, const ShaderText::ShaderPropertySheet*) { return 0; };
    bool (*isTextureDimensionSupported)(int dimension) = [](int) { return true; };
    // Assigns the texture (null clears) to the global sheet's property with
    // an identity transform and no texture-coordinate generation.
    void (*setGlobalTexture)(FastPropertyName name, Texture* texture) = [](FastPropertyName, Texture*) {};
    // Assigns a texture to the device's built-in environment of that index
    // and gives its texel width, texel height, pixel width and pixel height.
    void (*setBuiltinTexture)(int index, Texture* texture, float outTexelInfo[4]) =
        [](int, Texture*, float outTexelInfo[4]) {
            for (int i = 0; i < 4; ++i)
                outTexelInfo[i] = 0.0f;
        };
};

const ShaderRuntimeServices& GetShaderRuntimeServices();
// Installs the services (copied); a default-constructed record brings back
// the null implementation. An entry left null keeps the null function.
void SetShaderRuntimeServices(const ShaderRuntimeServices& services);

} // namespace Velto
