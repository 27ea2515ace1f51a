/*
 * Draws a visible list with one replacement shader. Run makes an Entry for each material slot of
 * each renderer, and AddEntry decides which replacement subshader the slot uses or drops the slot.
 * Draw then sorts the entries and renders every pass of that subshader with the slot's own
 * material. Entries point into the visible nodes and materials, so they last only for one Run
 * call.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace Velto::ReplacementRenderLoop {

void AddEntry(std::vector<Entry>& entries, Material* material, Shader& shader, bool noTag, int tagID,
              VisibleNode& node, float sortValue, int materialIndex)
{
    // A slot without a material uses the default material, so the default material's shader tag
    // decides the match.
    if (material == nullptr)
        material = Material::GetDefaultMaterial();
    int subShaderIndex = 0;
    if (!noTag) {
        const ShaderText::IntShader* own = material->GetShader()->GetIntShader();
        // A missing int shader counts as no value, and a negative value drops the slot. Example:
        // if the material's shader has value 3 for the tag, the entry takes the replacement
        // subshader with value 3, or is dropped when none has it.
        const int value = own != nullptr ? own->GetTag(tagID, false) : -1;
        if (value < 0)
            return;
        subShaderIndex = shader.FindSubShaderWithTagValue(tagID, value);
        if (subShaderIndex < 0)
            return;
    }
    entries.push_back({sortValue, subShaderIndex, material, &node, &shader, materialIndex});
}

void SortEntries(std::vector<Entry>& entries)
{
    // The sort is stable, so entries with equal subshader and sortValue keep visible-list order,
    // then slot order. Within one subshader, the larger camera-space z comes first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        return a.sortValue > b.sortValue;
    });
}

void Draw(std::vector<Entry>& entries, const Matrix4x4f& worldToCamera)
{
    SortEntries(entries);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    for (const Entry& entry : entries) {
        BaseRenderer& renderer = *entry.visibleNode->sceneNode->renderer;
        // Each entry resets the built-in scale vector to w 1 before the renderer applies its
        // custom properties for the slot.
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecScale, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        renderer.ApplyCustomProperties(entry.materialIndex);
        const int passCount = entry.shader->GetPassCount(entry.subShaderIndex);
        for (int pass = 0; pass < passCount; ++pass) {
            const ChannelAssigns* channels = entry.material->SetPassWithShader(pass, entry.shader, entry.subShaderIndex);
            // A pass the material cannot set up draws nothing, and the remaining passes still run.
            if (channels == nullptr)
                continue;
            SetWorldMatrixWithTransformType(entry.visibleNode->matrix, entry.visibleNode->transformType);
            renderer.Render(renderer.GetSubsetIndex(entry.materialIndex), *channels);
        }
    }
}

void Run(const std::vector<VisibleNode*>& visible, Shader& shader, const std::string& tag)
{
    const bool noTag = tag.empty();
    const int tagID = noTag ? -1 : ShaderText::GetTagID(tag);
    const RenderManager* manager = GetRenderManager();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // Without a render manager or a current camera the identity is used, so sortValue becomes the
    // world-space z of the bounds centre.
    const Matrix4x4f worldToCamera = camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
    std::vector<Entry> entries;
    for (VisibleNode* node : visible) {
        if (node == nullptr || node->sceneNode == nullptr)
            continue;
        const Vector3f v = worldToCamera.MultiplyPoint3(node->sceneNode->worldBounds.m_Center);
        BaseRenderer& renderer = *node->sceneNode->renderer;
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
            AddEntry(entries, renderer.GetMaterial(i).Get(), shader, noTag, tagID, *node, v.z, i);
    }
    Draw(entries, worldToCamera);
}

} // namespace Velto::ReplacementRenderLoop
