#pragma once
#include <string>
#include <vector>

namespace Velto {

class Material;
class Shader;
struct Matrix4x4f;
struct VisibleNode;

// Draws a visible list with a replacement shader instead of the materials'
// own (depth textures, scripted replacement renders). With a tag, each
// material's shader value for the tag picks the replacement subshader with
// the same value, and renderers without a match are skipped; without a tag
// every renderer draws with the first subshader. No lights, lightmaps or
// batching. Main thread, inside a camera's render.
namespace ReplacementRenderLoop {

struct Entry {
    float sortValue;   // camera-space z of the bounds centre
    int subShaderIndex;
    Material* material;
    VisibleNode* visibleNode;
    Shader* shader;
    int materialIndex;
};

void Run(const std::vector<VisibleNode*>& visible, Shader& shader, const std::string& tag);
// Appends the entry of one material slot, or nothing (see above).
void AddEntry(std::vector<Entry>& entries, Material* material, Shader& shader, bool noTag, int tagID,
              VisibleNode& node, float sortValue, int materialIndex);
// Subshader ascending, then nearer first; ties keep their order.
void SortEntries(std::vector<Entry>& entries);
void Draw(std::vector<Entry>& entries, const Matrix4x4f& worldToCamera);

} // namespace ReplacementRenderLoop

} // namespace Velto
