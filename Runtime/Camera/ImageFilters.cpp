/*
 * Runs a camera's chain of image filter records. Prepare takes a temporary render texture with
 * depth for the frame. DoRender passes that texture through the records in their order, swapping
 * between it and one extra temporary texture, so that the last record writes into the target; both
 * textures are then released. The blit helpers draw a unit quad with a material under a unit
 * orthographic projection, flipping v when the source's texel height is negative. The copy
 * material is made on first use, and an optional trace logs each blit with its material's property
 * values.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/BuiltinShaderMaterial.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector2.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Velto {

namespace {

constexpr const char* kImageFiltersSource = "Runtime/Camera/ImageFilters";
constexpr int kCopyMaterialHideFlags = 13;
// The blit quad lies between the unit projection's near -1 and far 100.
constexpr float kBlitQuadDepth = 0.1f;

InstanceID g_BlitCopyMaterial = 0;
// The "unusable" error is logged once per run.
bool g_ReportedUnusable = false;
// Switched by SetBlitTraceEnabled.
bool g_TraceBlits = false;

// Looked up on each use: the name table starts over when the shader system
// is set up again, and a number kept from before would name another property.
FastPropertyName MainTexName()
{
    return FastPropertyName::LookupOrRegister("_MainTex");
}

std::string SizeText(const Texture* texture, const char* none)
{
    if (texture == nullptr)
        return none;
    // For example "256x128".
    return std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight());
}

std::string FloatText(float value)
{
    char text[32];
    // %g keeps the text short: 0.5 prints as "0.5" and 0.000001 as "1e-06".
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// One line per blit while tracing: sizes, shader, pass and every value of the
// material's property sheet in name order (floats, vectors without the
// companions of textures, textures), whether its shader declares it or not;
// marked when the destination is also read.
void TraceBlit(const char* kind, const Texture* source, const RenderTexture* destination, Material& material,
               int pass)
{
    if (!g_TraceBlits)
        return;
    const Shader* shader = material.GetShader();
    std::string line = std::string(kind) + " " + SizeText(source, "none") + " -> " + SizeText(destination, "screen") +
                       " shader \"" + (shader != nullptr ? shader->GetShaderName() : std::string()) + "\" pass " +
                       std::to_string(pass);
    const ShaderText::ShaderPropertySheet* sheet = material.GetPropertySheet();
    if (sheet == nullptr) {
        LogFormatted(kLogModeLog, 0, kImageFiltersSource, __LINE__, "%s", line.c_str());
        return;
    }
    std::map<std::string, std::string> values;
    std::vector<std::string> textureNames;
    const VeltoPropertySheet& saved = material.GetSavedProperties();
    for (const auto& [name, entry] : sheet->GetTextures()) {
        const std::string text = FastPropertyName::GetName(name);
        // A texture name plus "_" becomes a prefix. A texture called "_MainTex" therefore hides
        // every vector whose name starts with "_MainTex_".
        textureNames.push_back(text + "_");
        const auto found = saved.m_TexEnvs.find(name);
        // A texture in the saved properties is shown by its size; otherwise the sheet's texture
        // environment only tells whether something is assigned.
        if (found != saved.m_TexEnvs.end())
            values[text] = SizeText(found->second.m_Texture, "none");
        else
            values[text] = entry.texEnv != nullptr && entry.texEnv->GetAssignedTextureID() != 0 ? "set" : "none";
    }
    for (const auto& [name, value] : sheet->GetFloats())
        values[FastPropertyName::GetName(name)] = FloatText(value);
    for (const auto& [name, value] : sheet->GetVectors()) {
        const std::string text = FastPropertyName::GetName(name);
        const bool companion = std::any_of(textureNames.begin(), textureNames.end(),
                                           [&](const std::string& prefix) { return text.rfind(prefix, 0) == 0; });
        if (!companion)
            values[text] = "(" + FloatText(value.x) + ", " + FloatText(value.y) + ", " + FloatText(value.z) + ", " +
                           FloatText(value.w) + ")";
    }
    // The map sorts by name. A float written after a texture of the same name replaces it, and a
    // vector written after a float replaces that in turn.
    for (const auto& [name, value] : values)
        line += " " + name + "=" + value;
    // Drawing into a texture the blit reads is undefined on ES 2.0.
    bool readsDestination = destination != nullptr && source == destination;
    // The destination counts as read when it is the source or any saved texture of the material.
    for (const auto& [name, env] : saved.m_TexEnvs) {
        const Texture* read = env.m_Texture;
        readsDestination = readsDestination || (destination != nullptr && read == destination);
    }
    if (readsDestination)
        line += " READS-DESTINATION";
    LogFormatted(kLogModeLog, 0, kImageFiltersSource, __LINE__, "%s", line.c_str());
}

RenderTexture* GetTempTexture(bool withDepth)
{
    // Without a render buffer manager the result is null, and DoRender then returns at once.
    if (!IsRenderBufferManagerCreated())
        return nullptr;
    // The GL devices keep render textures the right way up: texel heights
    // stay as the texture made them.
    return GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? 2 : 0, 0, false, false);
}

// Corners (u, v, x, y) of the blit quad; v of b and t swap when flipped.
struct BlitCorner {
    float u;
    bool top;
    float x, y;
};
// In unit space the corners are bottom-left, top-left, top-right and bottom-right.
constexpr BlitCorner kBlitCorners[4] = {
    {0.0f, false, 0.0f, 0.0f}, {0.0f, true, 0.0f, 1.0f}, {1.0f, true, 1.0f, 1.0f}, {1.0f, false, 1.0f, 0.0f}};

float CornerV(const BlitCorner& corner, bool flipped)
{
    // A top corner gets v = 1 unless flipped; when flipped it gets 0, and a bottom corner the
    // other way round.
    return corner.top != flipped ? 1.0f : 0.0f;
}

void DrawBlitQuad(bool flipped)
{
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const BlitCorner& corner : kBlitCorners) {
        device.ImmediateTexCoordAll(corner.u, CornerV(corner, flipped));
        device.ImmediateVertex(corner.x, corner.y, kBlitQuadDepth);
    }
    device.ImmediateEnd();
}

// Steps shared by the blits: target, source texture, matrices. Answers
// whether the source is upside down.
bool BeginBlit(Texture* source, RenderTexture* destination, Material& material, DeviceMatrices& outSaved)
{
    // The target is set first; in the trace a null destination is labelled "screen".
    RenderTexture::SetActive(destination, -1, 0);
    bool flipped = false;
    if (source != nullptr) {
        // A material without the property is left untouched.
        if (material.HasProperty(MainTexName()))
            material.SetTexture(MainTexName(), source);
        flipped = source->GetTexelSizeY() < 0.0f;
    }
    // The caller's matrices are saved before the projection is replaced, so every blit must
    // restore them.
    SaveDeviceMatrices(outSaved);
    LoadUnitOrthoProjection(-1.0f, 100.0f, false);
    return flipped;
}

} // namespace

void SetBlitTraceEnabled(bool enabled)
{
    g_TraceBlits = enabled;
}

bool ImageFiltersUsable()
{
    // Both render textures and non-power-of-two support are needed.
    return RenderTexturesAvailable() && GetGraphicsCaps().npotSupport > 0;
}

Material* GetBlitCopyMaterial()
{
    return GetBuiltinShaderMaterial(g_BlitCopyMaterial, "Internal-BlitCopy.shader", kCopyMaterialHideFlags);
}

void CleanupImageFilters()
{
    DestroyBuiltinShaderMaterial(g_BlitCopyMaterial);
}

ImageFilters::~ImageFilters()
{
    ReleaseTempBufferIfManaged(m_TempTexture);
}

void ImageFilters::AddImageFilter(const ImageFilterRecord& record)
{
    // The new record's order is asked for once; each earlier record's order is asked for again at
    // every comparison.
    const int32_t order = record.order(record.context);
    auto at = m_Records.begin();
    // Scans from the back for the last record whose order is at most the new one and inserts after
    // it, so equal orders keep the order they were added in; if none is found, the record goes in
    // front. With orders [1, 3, 3, 5], a new 3 goes in at index 3.
    for (auto it = m_Records.end(); it != m_Records.begin(); --it) {
        const ImageFilterRecord& previous = *(it - 1);
        if (previous.order(previous.context) <= order) {
            at = it;
            break;
        }
    }
    m_Records.insert(at, record);
}

void ImageFilters::RemoveImageFilter(const ImageFilterRecord& record)
{
    // Removes every record that compares equal.
    std::erase(m_Records, record);
}

void ImageFilters::Prepare(bool forced)
{
    // There is nothing to do unless there are records or the caller forces it.
    if (m_Records.empty() && !forced)
        return;
    if (!ImageFiltersUsable()) {
        if (!g_ReportedUnusable) {
            g_ReportedUnusable = true;
            LogFormatted(kLogModeError, 0, kImageFiltersSource, __LINE__, "%s",
                         "can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // A texture left from an earlier frame is released before a new one is taken.
    ReleaseTempBufferIfManaged(m_TempTexture);
    m_TempTexture = GetTempTexture(true);
}

void ImageFilters::DoRender(RenderTexture* target, bool copyWhenEmpty)
{
    if (!ImageFiltersUsable() || m_TempTexture == nullptr)
        return;
    RenderTexture* source = m_TempTexture;
    RenderTexture* spare = nullptr;
    RenderTexture* intermediate = nullptr;
    // Each filter may change the list (a script disabling itself): walk a copy.
    const std::vector<ImageFilterRecord> records = m_Records;
    // With three records the flow is temp → A, A → temp, temp → target: each destination becomes
    // the next source, and the old source becomes the spare. A single record goes straight from
    // temp to target, and no extra texture is taken.
    for (size_t i = 0; i < records.size(); ++i) {
        RenderTexture* destination = target;
        if (i + 1 < records.size()) {
            if (spare == nullptr)
                spare = intermediate = GetTempTexture(false);
            destination = spare;
        }
        records[i].apply(records[i].context, source, destination);
        spare = source;
        source = destination;
    }
    // With no records the source is still the temporary texture, which is copied to the target.
    if (copyWhenEmpty && records.empty())
        Blit(source, target);
    // The extra texture is held separately because `spare` and `source` point to one texture or
    // the other by the end.
    ReleaseTempBufferIfManaged(intermediate);
    ReleaseTempBufferIfManaged(m_TempTexture);
    m_TempTexture = nullptr;
}

void ImageFilters::BlitMaterial(Texture* source, RenderTexture* destination, Material& material, int pass)
{
    DeviceMatrices saved;
    const bool flipped = BeginBlit(source, destination, material, saved);
    TraceBlit("Blit", source, destination, material, pass);
    const int passCount = material.GetPassCount();
    // Pass -1 draws every pass in order over the same quad.
    if (pass == -1) {
        for (int i = 0; i < passCount; ++i) {
            material.SetPass(i);
            DrawBlitQuad(flipped);
        }
    } else if (pass >= 0 && pass < passCount) {
        material.SetPass(pass);
        DrawBlitQuad(flipped);
    } else {
        // An invalid pass draws nothing, but the matrices are still restored below.
        LogFormatted(kLogModeError, 0, kImageFiltersSource, __LINE__, "%s", "Invalid pass number for Graphics.Blit");
    }
    RestoreDeviceMatrices(saved);
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    if (Material* copy = GetBlitCopyMaterial())
        BlitMaterial(source, destination, *copy, -1);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Material& material, int tapCount,
                                const Vector2f* offsets)
{
    DeviceMatrices saved;
    const bool flipped = BeginBlit(source, destination, material, saved);
    const FastPropertyName blurOffsets = FastPropertyName::LookupOrRegister("_BlurOffsets");
    GfxDevice& device = GetGfxDevice();
    const int passCount = material.GetPassCount();
    for (int pass = 0; pass < passCount; ++pass) {
        float texelX = 0.0f;
        float texelY = 0.0f;
        // Without a source, or with an empty one, the texel size stays 0 and the offsets have no
        // effect.
        if (source != nullptr && source->GetDataWidth() > 0 && source->GetDataHeight() > 0) {
            texelX = 1.0f / static_cast<float>(source->GetDataWidth());
            texelY = 1.0f / static_cast<float>(source->GetDataHeight());
        }
        const Vector2f first = tapCount > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
        // The shader gets the first offset in x and y and the flip state in w (1 when flipped).
        material.SetColor(blurOffsets, ColorRGBAf(first.x, first.y, 0.0f, flipped ? 1.0f : 0.0f));
        material.SetPass(pass);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const BlitCorner& corner : kBlitCorners) {
            const float v = CornerV(corner, flipped);
            for (int tap = 0; tap < tapCount; ++tap) {
                // When flipped, the v offset is mirrored so each tap moves the same way on screen.
                // An offset of (1, 2) on a 256x128 source shifts u by 1/256 and v by 2/128.
                const float offsetY = flipped ? -offsets[tap].y : offsets[tap].y;
                device.ImmediateTexCoord(tap, corner.u + texelX * offsets[tap].x, v + texelY * offsetY);
            }
            device.ImmediateVertex(corner.x, corner.y, kBlitQuadDepth);
        }
        device.ImmediateEnd();
    }
    // Traced after drawing, logged with pass -1 because every pass was drawn.
    TraceBlit("BlitMultiTap", source, destination, material, -1);
    RestoreDeviceMatrices(saved);
}

} // namespace Velto
