/*
 * TexEnv is the binding record of one texture property. It holds the assigned texture, the device
 * texture actually bound (or a default when there is none), the UV scale and mip bias taken from
 * the texture, and a texture transform. That transform is built from scale, offset, rotation and
 * rotation centre, or read from a matrix property. SetTexture and SetTextureRaw keep the
 * environment linked as a user of its Texture, and m_ScaleOffset points at the sheet's _ST vector
 * so it can be refreshed. PrepareBinding is the last step before a draw: it fills a
 * TextureUnitBinding with the id, the resolved matrix times the UV scale, the packed dimension and
 * texgen, and an identity flag.
 */
#include "External/shadertext/Library/texenv.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <numbers>

namespace Velto {

namespace {

constexpr const char* kTexEnvSource = "External/shadertext/Library/texenv";
constexpr float kTransformEpsilon = 1e-6f;

} // namespace

namespace ShaderText {

// Built-in texture slots live in the device's param values. A missing slot gets a new environment
// that the values object takes over, along with a deleter.
TexEnv& GetBuiltinTexEnv(BuiltinShaderParamValues& values, int index)
{
    if (TexEnv* env = values.FindTexEnvParam(index))
        return *env;
    auto* const env = new TexEnv();
    values.AdoptTexEnvParam(index, env, [](TexEnv* made) { delete made; });
    return *env;
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    // Indices 0..5 name NONE, 1D, 2D, 3D, cubemap and any; any other value gives "?".
    return dimension >= 0 && dimension <= 5 ? kNames[dimension] : "?";
}

TexEnv::TexEnv()
    : m_Link(*this)
{
    ResetMatrix();
}

// The dimension and the declared dimension both start from the description. A matrix name makes
// the transform come from that matrix property and clears the identity flag.
TexEnv::TexEnv(const TexEnvDescription& description)
    : m_Dimension(description.dimension)
    , m_DeclaredDimension(description.dimension)
    , m_Link(*this)
    , m_TexGen(description.texGen)
{
    ResetMatrix();
    m_DefaultTexture = FastPropertyName::LookupOrRegister(description.defaultTextureName.c_str());
    if (!description.matrixName.empty()) {
        m_MatrixProperty = FastPropertyName::LookupOrRegister(description.matrixName.c_str());
        m_Identity = false;
    }
}

// Copies everything except the link. The copy adds its own link to the texture only when the
// source's link is live, so each environment has its own entry in the texture's user list.
TexEnv::TexEnv(const TexEnv& other)
    : TextureUser()
    , m_Dimension(other.m_Dimension)
    , m_DeclaredDimension(other.m_DeclaredDimension)
    , m_AssignedTexture(other.m_AssignedTexture)
    , m_BoundTexture(other.m_BoundTexture)
    , m_Link(*this)
    , m_MipBias(other.m_MipBias)
    , m_Matrix(other.m_Matrix)
    , m_MatrixProperty(other.m_MatrixProperty)
    , m_Rotation(other.m_Rotation)
    , m_Identity(other.m_Identity)
    , m_TexGen(other.m_TexGen)
    , m_DefaultTexture(other.m_DefaultTexture)
{
    for (int i = 0; i < 2; ++i) {
        m_UVScale[i] = other.m_UVScale[i];
        m_Scale[i] = other.m_Scale[i];
        m_Offset[i] = other.m_Offset[i];
        m_RotationCenter[i] = other.m_RotationCenter[i];
    }
    if (other.m_Link.IsLinked() && other.m_Texture != nullptr) {
        m_Texture = other.m_Texture;
        m_Texture->AddUser(m_Link);
    }
}

TexEnv::~TexEnv() = default;   // the link unlinks itself

void TexEnv::ResetMatrix()
{
    m_MatrixProperty = FastPropertyName();
    m_Matrix = Matrix4x4f::identity;
    m_Identity = true;
    m_Scale[0] = m_Scale[1] = 1.0f;
    m_Offset[0] = m_Offset[1] = 0.0f;
    m_RotationCenter[0] = m_RotationCenter[1] = 0.0f;
    m_Rotation = 0.0f;
}

// The id bound when no texture is assigned. It is 0 without a default name. A built-in name reads
// the device's built-in environment (0 without a device). Any other name reads the global sheet's
// environment of that name, skipped when that is this environment.
int TexEnv::DefaultBoundTexture() const
{
    if (!m_DefaultTexture.IsValid())
        return 0;
    if (m_DefaultTexture.IsBuiltinTexture()) {
        if (!IsGfxDeviceCreated())
            return 0;
        return GetBuiltinTexEnv(GetGfxDevice().GetBuiltinParamValues(), m_DefaultTexture.BuiltinIndex()).m_BoundTexture;
    }
    const TexEnv* global = g_GlobalProperties != nullptr ? g_GlobalProperties->FindTexEnv(m_DefaultTexture) : nullptr;
    return global != nullptr && global != this ? global->m_BoundTexture : 0;
}

void TexEnv::SetTextureRaw(int textureID, int dimension, Texture* texture, Vector4f* scaleOffset)
{
    m_AssignedTexture = textureID;
    m_ScaleOffset = scaleOffset;
    // Zero means no texture, so the default's bound id is used. That id can also be 0, and
    // PrepareBinding then replaces it with a per-dimension default.
    m_BoundTexture = textureID != 0 ? textureID : DefaultBoundTexture();
    m_Dimension = dimension;
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    // Unlinking before the new texture is stored keeps this environment on at most one texture's
    // user list.
    m_Link.Unlink();
    m_Texture = nullptr;
    if (texture == nullptr)
        return;
    m_UVScale[0] = texture->GetUVScaleX();
    m_UVScale[1] = texture->GetUVScaleY();
    m_MipBias = texture->GetSettings().m_MipBias;
    m_Texture = texture;
    texture->AddUser(m_Link);
}

void TexEnv::SetTexture(Texture* texture, float* outTexelInfo)
{
    // Null also detaches m_ScaleOffset; a real texture keeps the current pointer.
    if (texture == nullptr) {
        SetTextureRaw(0, 0, nullptr, nullptr);
        return;
    }
    const int dimension = texture->GetDimension();
    SetTextureRaw(texture->GetTextureID(), dimension, texture, m_ScaleOffset);
    // A mismatch is only logged, and the texture stays assigned with its own dimension; kTexDimAny
    // accepts every dimension.
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != dimension) {
        LogFormatted(kLogModeError, 0, kTexEnvSource, __LINE__,
            "Error assigning %s texture to %s texture property: Dimensions must match",
            GetTextureDimensionName(dimension), GetTextureDimensionName(m_DeclaredDimension));
    }
    // Receives four floats in order: texel size x, texel size y, data width, data height.
    if (outTexelInfo != nullptr) {
        outTexelInfo[0] = texture->GetTexelSizeX();
        outTexelInfo[1] = texture->GetTexelSizeY();
        outTexelInfo[2] = static_cast<float>(texture->GetDataWidth());
        outTexelInfo[3] = static_cast<float>(texture->GetDataHeight());
    }
}

// For textures with no Texture object. Only the bound id changes, so m_AssignedTexture keeps its
// old value, and the _ST vector is detached.
void TexEnv::SetDeviceTexture(int textureID, float uvScaleX, float uvScaleY)
{
    m_BoundTexture = textureID;
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    m_MipBias = 0.0f;
    m_ScaleOffset = nullptr;
    m_Link.Unlink();
    m_Texture = nullptr;
}

void TexEnv::SetTextureUVScale(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    if (m_ScaleOffset != nullptr)
        *m_ScaleOffset = ComputeScaleOffset();
}

Vector4f TexEnv::ComputeScaleOffset() const
{
    // UV scale times user scale, then the plain offset. For example, UV scale (0.5, 1) and scale
    // (2, 3) give (1, 3, offset x, offset y).
    return Vector4f(m_UVScale[0] * m_Scale[0], m_UVScale[1] * m_Scale[1], m_Offset[0], m_Offset[1]);
}

// ---- Transform ----

void TexEnv::RecomputeMatrix()
{
    // Scales, rotates about the rotation centre and then offsets; elements 12 and 13 hold the
    // translation. With zero rotation, sin and cos are skipped (s = 0, c = 1).
    float s = 0.0f;
    float c = 1.0f;
    if (m_Rotation != 0.0f) {
        // Degrees to radians: 90 gives pi/2, so s = 1 and c = 0.
        const float radians = m_Rotation / 360.0f * 2.0f * std::numbers::pi_v<float>;
        s = std::sin(radians);
        c = std::cos(radians);
    }
    const float sx = m_Scale[0], sy = m_Scale[1];
    const float cx = m_RotationCenter[0], cy = m_RotationCenter[1];
    Matrix4x4f& m = m_Matrix;
    m = Matrix4x4f {};
    m[0] = c * sx;
    m[1] = -s * sx;
    m[4] = s * sy;
    m[5] = c * sy;
    m[10] = 1.0f;
    // Keeps the centre fixed and then adds the offset. With no rotation, scale 2 and centre (0.5,
    // 0.5), m[12] = 0.5 + offset x - 1 = offset x - 0.5.
    m[12] = cx + m_Offset[0] - cx * sx * c - cy * sy * s;
    m[13] = cy + m_Offset[1] + cx * sx * s - cy * sy * c;
    m[15] = 1.0f;
}

void TexEnv::SetScale(float x, float y)
{
    // Values within 1e-6 of 1 snap to exactly 1 and leave the identity flag as it was. Only
    // ResetMatrix ever sets the flag back to true.
    if (std::fabs(x - 1.0f) <= kTransformEpsilon && std::fabs(y - 1.0f) <= kTransformEpsilon) {
        m_Scale[0] = m_Scale[1] = 1.0f;
    } else {
        m_Scale[0] = x;
        m_Scale[1] = y;
        m_Identity = false;
    }
    RecomputeMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    // Offsets under 1e-6 on both axes snap to zero.
    if (std::fabs(x) < kTransformEpsilon && std::fabs(y) < kTransformEpsilon) {
        m_Offset[0] = m_Offset[1] = 0.0f;
    } else {
        m_Offset[0] = x;
        m_Offset[1] = y;
        m_Identity = false;
    }
    RecomputeMatrix();
}

void TexEnv::SetRotationCenter(float x, float y)
{
    m_RotationCenter[0] = x;
    m_RotationCenter[1] = y;
    RecomputeMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    m_Rotation = degrees;
    // A tiny rotation is still stored and used by the matrix; only the identity flag ignores it.
    if (std::fabs(degrees) >= kTransformEpsilon)
        m_Identity = false;
    RecomputeMatrix();
}

void TexEnv::SetScaleOffsetComponent(int component, float value)
{
    // Components outside 0..3 are ignored.
    if (component < 0 || component > 3)
        return;
    m_Identity = false;
    float* const fields[4] = {&m_Scale[0], &m_Scale[1], &m_Offset[0], &m_Offset[1]};
    *fields[component] = value;
    // With a rotation the whole matrix is rebuilt. Without one, the value is written straight into
    // element 0, 5, 12 or 13.
    if (m_Rotation != 0.0f) {
        RecomputeMatrix();
        return;
    }
    static constexpr int kElements[4] = {0, 5, 12, 13};
    m_Matrix[kElements[component]] = value;
}

void TexEnv::SetMatrix(const Matrix4x4f& matrix)
{
    // A fixed matrix replaces any matrix property, so PrepareBinding uses this matrix.
    m_MatrixProperty = FastPropertyName();
    m_Matrix = matrix;
    m_Identity = false;
}

void TexEnv::SetMatrixProperty(FastPropertyName property)
{
    // An invalid property makes the stored matrix apply again, but it does not restore the
    // identity flag.
    m_MatrixProperty = property;
    if (property.IsValid())
        m_Identity = false;
}

// ---- Binding ----

void TexEnv::PrepareBinding(FastPropertyName property, const ShaderPropertySheet* sheet, TextureUnitBinding& out)
{
    int dimension = m_Dimension;
    // With nothing bound, the declared dimension's default id is stored for later binds, and an
    // unknown or "any" dimension is sent as 2D.
    if (m_BoundTexture == 0) {
        m_BoundTexture = GetDefaultTextureIDForDimension(m_DeclaredDimension);
        if (dimension == kTexDimUnknown || dimension == kTexDimAny)
            dimension = kTexDim2D;
    }
    out.textureID = m_BoundTexture;
    out.propertyID = property.index;
    out.matrix = ResolveTexEnvMatrix(*this, sheet);
    // Identity requires no matrix property, an unchanged transform and a UV scale of exactly 1.
    bool identity = m_Identity && !m_MatrixProperty.IsValid();
    // Element column*4 is row 0 of each column, so the UV scale multiplies the first two rows,
    // translation included.
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f) {
        for (int column = 0; column < 4; ++column) {
            out.matrix[column * 4] *= m_UVScale[0];
            out.matrix[column * 4 + 1] *= m_UVScale[1];
        }
        identity = false;
    }
    // Dimension goes in the low four bits and texgen in the high four: dimension 2 with texgen 3
    // packs to 0x32.
    out.dimensionAndTexGen = static_cast<uint8_t>((dimension & 0x0F) | ((m_TexGen & 0x0F) << 4));
    out.flags = identity ? 1 : 0;
    out.mipBias = m_MipBias;
}

const Matrix4x4f& ResolveTexEnvMatrix(const TexEnv& env, const ShaderPropertySheet* sheet)
{
    // Without a matrix property this is the environment's own matrix. Otherwise the matrix by that
    // name comes from the sheet, then the global sheet, then the default.
    if (!env.GetMatrixProperty().IsValid())
        return env.GetMatrix();
    return ShaderPropertySheet::GetMatrix(sheet, env.GetMatrixProperty());
}

bool IsTextureDimensionSupported(int dimension)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Only 3D and cubemap are checked, against render-to support; every other value counts as
    // supported.
    if (dimension == kTexDim3D)
        return caps.hasRenderTo3D;
    if (dimension == kTexDimCUBE)
        return caps.hasRenderToCubemap;
    return true;
}

} // namespace ShaderText
} // namespace Velto
