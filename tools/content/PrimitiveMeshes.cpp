#include "PrimitiveMeshes.h"

#include "MeshSource.h"

#include "Runtime/Filters/Mesh/LodMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace Velto {

namespace {

// Vertex channels and triangles under construction.
struct Geometry {
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<int32_t> triangles;

    int32_t Add(const Vector3f& position, const Vector3f& normal, const Vector2f& texCoord)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uv.push_back(texCoord);
        return static_cast<int32_t>(positions.size() - 1);
    }
    // Two triangles a, b, c and c, b, d of a quad whose corners a, b, c, d
    // run counter-clockwise as a, b, d, c seen from the front.
    void Quad(int32_t a, int32_t b, int32_t c, int32_t d) { triangles.insert(triangles.end(), {a, b, c, c, b, d}); }
};

// A point of a profile swept around the y axis: radius, height, the normal
// in the (radial, y) plane and the v coordinate.
struct ProfilePoint {
    float radius, y, normalRadial, normalY, v;
};

// Rings of (segments + 1) vertices (the seam doubled for the uv), joined
// ring to ring from the bottom of the profile to its top.
void Lathe(const std::vector<ProfilePoint>& profile, int segments, Geometry& g)
{
    const int32_t first = static_cast<int32_t>(g.positions.size());
    for (const ProfilePoint& p : profile) {
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments;
            const float angle = u * 2.0f * std::numbers::pi_v<float>;
            const float c = std::cos(angle), sn = std::sin(angle);
            g.Add(Vector3f(p.radius * c, p.y, -p.radius * sn), Vector3f(p.normalRadial * c, p.normalY, -p.normalRadial * sn),
                Vector2f(u, p.v));
        }
    }
    const int32_t ring = segments + 1;
    for (size_t r = 0; r + 1 < profile.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            const int32_t a = first + static_cast<int32_t>(r) * ring + s;
            g.Quad(a, a + 1, a + ring, a + ring + 1);
        }
    }
}

// A hemisphere's profile from its equator (at height y) towards a pole;
// upward when up is set. The equator itself is left out.
void AppendHemisphere(std::vector<ProfilePoint>& profile, float radius, float y, bool up, int rings, float v0, float v1)
{
    for (int i = 1; i <= rings; ++i) {
        const float t = static_cast<float>(i) / rings;
        const float angle = t * 0.5f * std::numbers::pi_v<float>;
        const float sign = up ? 1.0f : -1.0f;
        const float ringRadius = i == rings ? 0.0f : radius * std::cos(angle);
        profile.push_back({ringRadius, y + sign * radius * std::sin(angle), std::cos(angle), sign * std::sin(angle),
            v0 + (v1 - v0) * t});
    }
}

void BuildCube(Geometry& g)
{
    struct Face {
        Vector3f normal, u, v;
    } faces[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Face& f : faces) {
        const Vector3f center = f.normal * 0.5f;
        const int32_t a = g.Add(center - f.u * 0.5f - f.v * 0.5f, f.normal, Vector2f(0, 0));
        const int32_t b = g.Add(center + f.u * 0.5f - f.v * 0.5f, f.normal, Vector2f(1, 0));
        const int32_t c = g.Add(center - f.u * 0.5f + f.v * 0.5f, f.normal, Vector2f(0, 1));
        const int32_t d = g.Add(center + f.u * 0.5f + f.v * 0.5f, f.normal, Vector2f(1, 1));
        g.Quad(a, b, c, d);
    }
}

void BuildSphere(Geometry& g)
{
    std::vector<ProfilePoint> profile;
    const int rings = 8;
    profile.push_back({0.0f, -0.5f, 0.0f, -1.0f, 0.0f});
    for (int i = rings - 1; i >= 1; --i) {
        const float angle = static_cast<float>(i) / rings * 0.5f * std::numbers::pi_v<float>;
        profile.push_back({0.5f * std::cos(angle), -0.5f * std::sin(angle), std::cos(angle), -std::sin(angle),
            0.5f - 0.5f * static_cast<float>(i) / rings});
    }
    profile.push_back({0.5f, 0.0f, 1.0f, 0.0f, 0.5f});
    AppendHemisphere(profile, 0.5f, 0.0f, true, rings, 0.5f, 1.0f);
    Lathe(profile, 24, g);
}

void BuildCapsule(Geometry& g)
{
    std::vector<ProfilePoint> profile;
    const int rings = 6;
    profile.push_back({0.0f, -1.0f, 0.0f, -1.0f, 0.0f});
    for (int i = rings - 1; i >= 1; --i) {
        const float angle = static_cast<float>(i) / rings * 0.5f * std::numbers::pi_v<float>;
        profile.push_back({0.5f * std::cos(angle), -0.5f - 0.5f * std::sin(angle), std::cos(angle), -std::sin(angle),
            0.25f - 0.25f * static_cast<float>(i) / rings});
    }
    profile.push_back({0.5f, -0.5f, 1.0f, 0.0f, 0.25f});
    profile.push_back({0.5f, 0.5f, 1.0f, 0.0f, 0.75f});
    AppendHemisphere(profile, 0.5f, 0.5f, true, rings, 0.75f, 1.0f);
    Lathe(profile, 24, g);
}

void BuildCylinder(Geometry& g)
{
    const int segments = 24;
    Lathe({{0.5f, -1.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f, 1.0f}}, segments, g);
    for (const float y : {-1.0f, 1.0f}) {
        const Vector3f normal(0, y, 0);
        const int32_t center = g.Add(Vector3f(0, y, 0), normal, Vector2f(0.5f, 0.5f));
        const int32_t first = static_cast<int32_t>(g.positions.size());
        for (int s = 0; s <= segments; ++s) {
            const float angle = static_cast<float>(s) / segments * 2.0f * std::numbers::pi_v<float>;
            const float c = std::cos(angle), sn = std::sin(angle);
            g.Add(Vector3f(0.5f * c, y, -0.5f * sn), normal, Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * sn));
        }
        for (int s = 0; s < segments; ++s) {
            // Counter-clockwise seen from above for the top cap, from below for the bottom one.
            if (y > 0)
                g.triangles.insert(g.triangles.end(), {center, first + s, first + s + 1});
            else
                g.triangles.insert(g.triangles.end(), {center, first + s + 1, first + s});
        }
    }
}

void BuildPlane(Geometry& g)
{
    const int quads = 10;
    for (int z = 0; z <= quads; ++z) {
        for (int x = 0; x <= quads; ++x) {
            const float u = static_cast<float>(x) / quads, v = static_cast<float>(z) / quads;
            g.Add(Vector3f(5.0f - 10.0f * u, 0.0f, 5.0f - 10.0f * v), Vector3f(0, 1, 0), Vector2f(u, v));
        }
    }
    for (int z = 0; z < quads; ++z) {
        for (int x = 0; x < quads; ++x) {
            const int32_t a = z * (quads + 1) + x;
            g.Quad(a, a + quads + 1, a + 1, a + quads + 2);
        }
    }
}

} // namespace

namespace {

// The geometry as the source of a mesh of one submesh.
MeshSource ToMeshSource(Geometry g)
{
    MeshSource source;
    source.positions = std::move(g.positions);
    source.normals = std::move(g.normals);
    source.uv = std::move(g.uv);
    source.subMeshes.push_back(std::move(g.triangles));
    return source;
}

// Two-bone weights of a point at height y: bone i sits at i x spacing; a
// joint blends its two bones linearly from half a bone below it to half a
// bone above it.
BoneInfluence CylinderInfluence(float y, float spacing, int bones)
{
    const float along = y / spacing - 0.5f;
    const int lower = std::clamp(static_cast<int>(std::floor(along)), 0, bones - 1);
    const int upper = std::min(lower + 1, bones - 1);
    const float blend = upper == lower ? 0.0f : std::clamp(along - static_cast<float>(lower), 0.0f, 1.0f);
    BoneInfluence influence;
    influence.weight[0] = 1.0f - blend;
    influence.weight[1] = blend;
    influence.boneIndex[0] = lower;
    influence.boneIndex[1] = upper;
    return influence;
}

} // namespace

void BuildSkinnedCylinder(Mesh& mesh, float radius, float height, int segments, int bones)
{
    const int rows = bones * 4;
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rows; ++r) {
        const float v = static_cast<float>(r) / rows;
        profile.push_back({radius, v * height, 1.0f, 0.0f, v});
    }
    Geometry g;
    Lathe(profile, segments, g);
    MeshSource source = ToMeshSource(std::move(g));
    const float spacing = height / static_cast<float>(bones);
    for (const Vector3f& position : source.positions)
        source.weights.push_back(CylinderInfluence(position.y, spacing, bones));
    source.bindPoses.resize(static_cast<size_t>(bones));
    for (int i = 0; i < bones; ++i)
        source.bindPoses[static_cast<size_t>(i)].SetTranslate(Vector3f(0.0f, -spacing * static_cast<float>(i), 0.0f));
    BuildMeshFromSource(source, mesh);
}

void BuildPrimitiveMesh(PrimitiveShape shape, Mesh& mesh)
{
    Geometry g;
    switch (shape) {
    case PrimitiveShape::Cube: BuildCube(g); break;
    case PrimitiveShape::Sphere: BuildSphere(g); break;
    case PrimitiveShape::Cylinder: BuildCylinder(g); break;
    case PrimitiveShape::Capsule: BuildCapsule(g); break;
    case PrimitiveShape::Plane: BuildPlane(g); break;
    }
    BuildMeshFromSource(ToMeshSource(std::move(g)), mesh);
}

} // namespace Velto
