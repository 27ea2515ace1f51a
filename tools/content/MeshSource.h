#pragma once
#include "Runtime/Filters/Mesh/MeshTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velto {

class Mesh;

// The geometry of a text mesh file, the source of a scene's "mesh" line.
// Lines are read as in the scene files ('#' starts a comment, blank lines are
// skipped, words are separated by spaces, a word in double quotes may hold
// spaces):
//
//   velto-mesh 1                   the first line: the format and its version
//   bone "NAME" M00 M01 M02 M03 M10 ... M33
//                                  a bone of a skinned mesh, numbered from 0
//                                  in file order (the SkinnedMeshRenderer's
//                                  m_Bones name one Transform per bone in this
//                                  order), with its bind pose: the matrix from
//                                  mesh space into the bone's space, 16 numbers
//                                  row by row; all bone lines come before the
//                                  first vertex line (at most 255 bones)
//   vertex X Y Z NX NY NZ U V [color R G B A] [weights BONE W [BONE W]...]
//                                  a vertex, numbered from 0 in file order: its
//                                  position, normal (used as given) and uv;
//                                  color in 0..1 per channel (every vertex has
//                                  one or none does); weights: one to four
//                                  pairs of a bone number and a weight above 0,
//                                  each bone once (required when the file has
//                                  bones, refused when it has none); they are
//                                  stored heaviest first, scaled to sum to 1
//   submesh                        starts the next submesh; the triangles before
//                                  the first submesh line belong to submesh 0
//   triangle A B C                 a triangle of earlier vertices, counter-
//                                  clockwise seen from its front
//
// A mesh has 1 to 65535 vertices and every submesh at least one triangle.
struct MeshSource {
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;      // empty, or one per vertex
    std::vector<BoneInfluence> weights;   // empty, or one per vertex, heaviest first, summing to 1
    std::vector<std::string> boneNames;
    std::vector<Matrix4x4f> bindPoses;   // one per bone
    std::vector<std::vector<int32_t>> subMeshes;   // three vertex numbers per triangle
};

// Parses a mesh file's text; false with the reasons in outErrors ("NAME:LINE: ...").
bool ParseMeshSource(std::string_view text, std::string_view name, MeshSource& outMesh,
                     std::vector<std::string>& outErrors);

// Reads and parses a mesh file; false with the reasons.
bool LoadMeshSource(const std::string& file, MeshSource& outMesh, std::vector<std::string>& outErrors);

// Replaces the mesh's geometry with the source's: vertex channels, submeshes
// (16-bit indices), bounds, bone weights and bind poses.
void BuildMeshFromSource(const MeshSource& source, Mesh& mesh);

} // namespace Velto
