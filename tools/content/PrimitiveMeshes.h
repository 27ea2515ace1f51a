#pragma once
#include <cstdint>

namespace Velto {

class Mesh;

// The built-in primitive meshes of the built-in resources file, generated
// here: a unit cube (24 vertices, 36 indices), a UV sphere of radius 0.5, a
// cylinder and a capsule of radius 0.5 and height 2, and a 10 x 10 plane of
// 10 x 10 quads; each with normals, one uv set and bounds, triangles
// counter-clockwise seen from outside.
enum class PrimitiveShape { Cube, Sphere, Cylinder, Capsule, Plane };

void BuildPrimitiveMesh(PrimitiveShape shape, Mesh& mesh);

// An open cylinder along +y from 0 to height with normals and uvs, skinned
// to bones evenly spaced from y 0 (bone i at i x height / bones): two-bone
// weights blend each joint over half a bone's length on either side; bind
// pose i is the translation by -(i x height / bones) along y.
void BuildSkinnedCylinder(Mesh& mesh, float radius, float height, int segments, int bones);

} // namespace Velto
