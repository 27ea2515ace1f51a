#pragma once
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>

namespace Velto {

class Texture;
struct TextureUnitBinding;

namespace ShaderText {
class ShaderPropertySheet;
struct TextureStage;
} // namespace ShaderText

// The combiner words of one texture stage of a pass, as the devices set them.
struct TextureStageCombiners {
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    bool hasConstantColor = false;
};

// What the devices and the built-in textures ask of the shader runtime
// (External/shadertext), which lies above them: property values of a sheet,
// the texture environments of texture properties and pass stages, and the
// built-in texture environments. Property names are their IDs
// (FastPropertyName::index); a null sheet reads the global sheet. Stages are
// the pass's array, opaque here, with the index of the stage asked about.
// The shader text installs its implementation when its globals are made
// (ShaderText::InitializeGlobals, graphics start-up); until then
// NullShaderRuntime answers. Main thread only.
class ShaderRuntime {
public:
    virtual ~ShaderRuntime() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // ---- Property sheets ----
    virtual float GetFloat(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID) = 0;
    virtual Vector4f GetVector(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID) = 0;
    // Valid until the sheet changes.
    virtual const Matrix4x4f& GetMatrix(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID) = 0;

    // ---- Texture environments ----
    // The unit binding of the sheet's texture property, resolved for the
    // dimension a program declares.
    virtual void PrepareTexturePropertyBinding(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID,
        int dimension, TextureUnitBinding& outBinding) = 0;
    virtual TextureStageCombiners GetStageCombiners(const ShaderText::TextureStage* stages, int index) = 0;
    // The stage's constant colour, resolved against the sheet.
    virtual Vector4f GetStageConstantColor(
        const ShaderText::TextureStage* stages, int index, const ShaderText::ShaderPropertySheet* sheet) = 0;
    // The unit binding of a pass's texture stage.
    virtual void PrepareStageBinding(const ShaderText::TextureStage* stages, int index,
        const ShaderText::ShaderPropertySheet* sheet, TextureUnitBinding& outBinding) = 0;
    // The dimension of the texture a stage samples (0 none assigned).
    virtual int GetStageTextureDimension(
        const ShaderText::TextureStage* stages, int index, const ShaderText::ShaderPropertySheet* sheet) = 0;
    virtual bool IsTextureDimensionSupported(int dimension) = 0;
    // Assigns the texture (null clears) to the global sheet's property with
    // an identity transform and no texture-coordinate generation.
    virtual void SetGlobalTexture(int32_t nameID, Texture* texture) = 0;
    // Assigns a texture to the device's built-in environment of that index
    // and gives its texel width, texel height, pixel width and pixel height.
    virtual void SetBuiltinTexture(int index, Texture* texture, float outTexelInfo[4]) = 0;
};

// Never null: the installed implementation or NullShaderRuntime.
ShaderRuntime& GetShaderRuntime();
// Installs the implementation (not owned; it outlives every draw); null
// brings back the null implementation.
void SetShaderRuntime(ShaderRuntime* runtime);
// True while NullShaderRuntime answers.
bool IsNullShaderRuntimeInstalled();

} // namespace Velto
