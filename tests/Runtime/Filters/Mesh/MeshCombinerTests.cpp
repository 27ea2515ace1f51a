/*
 * Tests for CombineMeshes, which merges the chosen submeshes of several meshes into one output
 * mesh. The third argument decides whether everything goes into one submesh, and the fourth
 * whether each input's matrix is applied. Strips are joined with repeated indices, or turned into
 * lists when a list is also present, and channels that only some inputs have are filled for the
 * others. Refused inputs print a message and leave the output as it was, while inputs that are all
 * null clear it.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "MeshTestSupport.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velto;
using Velto::Testing::ConsoleCapture;
using Velto::Testing::MakeQuad;
using Velto::Testing::MeshTest;
using Velto::Testing::ScopedObject;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class MeshCombinerTest : public MeshTest {};

// A mesh whose submesh 0 is one strip over count vertices 0, 1, 2, ...
void MakeStrip(Mesh& mesh, int count)
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> strip;
    for (int i = 0; i < count; ++i) {
        // The vertices zigzag between y = 0 and y = 1, so each three consecutive strip indices
        // form a triangle.
        vertices.emplace_back(static_cast<float>(i / 2), static_cast<float>(i % 2), 0.0f);
        strip.push_back(static_cast<uint16_t>(i));
    }
    mesh.SetVertices(vertices.data(), count);
    mesh.SetIndicesForSubMeshFrom16(strip.data(), count, 0, true);
}

} // namespace

TEST_F(MeshCombinerTest, StripsAreJoinedWithRepeatedIndices)
{
    struct Case {
        int first, second;
        int joined;
    } cases[] = {{4, 5, 11}, {5, 5, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.second);
        ScopedObject<Mesh> a = ScopedObject<Mesh>::Create(), b = ScopedObject<Mesh>::Create();
        ScopedObject<Mesh> out = ScopedObject<Mesh>::Create();
        MakeStrip(*a.Get(), c.first);
        MakeStrip(*b.Get(), c.second);
        const CombineInstance inputs[] = {{a.Get(), 0}, {b.Get(), 0}};
        CombineMeshes(inputs, *out.Get(), true, false);
        ASSERT_EQ(out->GetSubMeshCount(), 1);
        EXPECT_EQ(out->GetSubMesh(0).indexCount, static_cast<uint32_t>(c.joined));
        EXPECT_NE(out->GetSubMesh(0).isTriStrip, 0u);
        // A strip of n indices gives n - 2 triangles; pads and joins add none.
        EXPECT_EQ(out->GetSubMesh(0).triangleCount, static_cast<uint32_t>(c.first - 2 + c.second - 2));
        EXPECT_EQ(out->GetVertexCount(), c.first + c.second);
    }
}

TEST_F(MeshCombinerTest, StripAndListGiveAListAndChannelsAreFilled)
{
    ScopedObject<Mesh> strip = ScopedObject<Mesh>::Create(), quad = ScopedObject<Mesh>::Create();
    ScopedObject<Mesh> out = ScopedObject<Mesh>::Create();
    MakeStrip(*strip.Get(), 4);
    MakeQuad(*quad.Get(), 5.0f);
    // The null entry is skipped whatever its submesh index.
    const CombineInstance inputs[] = {{strip.Get(), 0}, {nullptr, 3}, {quad.Get(), 0}};
    // Without merging, each valid input keeps its own submesh; the strip becomes a list because a
    // list is also present.
    CombineMeshes(inputs, *out.Get(), false, false);
    ASSERT_EQ(out->GetSubMeshCount(), 2);
    EXPECT_EQ(out->GetSubMesh(0).isTriStrip, 0u);
    // The 4-index strip gives 2 triangles, or 6 list indices.
    EXPECT_EQ(out->GetSubMesh(0).indexCount, 6u);
    // Six 16-bit indices put submesh 1 at byte 12, after the strip's 4 vertices.
    EXPECT_EQ(out->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(out->GetSubMesh(1).firstVertex, 4u);
    std::vector<uint32_t> triangles;
    out->GetTriangles(triangles, 1);
    // The quad's 0, 1, 2, 2, 1, 3, rebased by the 4 strip vertices.
    EXPECT_THAT(triangles, ElementsAre(4, 5, 6, 6, 5, 7));
    // The strip mesh had no normals: (0, 1, 0) over its block.
    ASSERT_EQ(out->GetNormals().size(), 8u);
    // The filled normal (0, 1, 0) covers the strip's 4 vertices, while the quad keeps its own (0,
    // 0, 1).
    EXPECT_EQ(out->GetNormals()[0], Vector3f(0, 1, 0));
    EXPECT_EQ(out->GetNormals()[4], Vector3f(0, 0, 1));
    // No input had colors, so none are added.
    EXPECT_EQ(out->GetColors().size(), 0u);
}

TEST_F(MeshCombinerTest, MatricesMovePositionsAndKeepNormalsUnit)
{
    ScopedObject<Mesh> quad = ScopedObject<Mesh>::Create(), out = ScopedObject<Mesh>::Create();
    MakeQuad(*quad.Get());
    CombineInstance input {quad.Get(), 0, Matrix4x4f().SetScale(Vector3f(2, 2, 2))};
    CombineMeshes(std::span<const CombineInstance>(&input, 1), *out.Get(), true, true);
    EXPECT_EQ(out->GetVertices()[3], Vector3f(2, 2, 0));
    // After the scale of 2, the normal is scaled back to unit length.
    EXPECT_FLOAT_EQ(out->GetNormals()[3].z, 1.0f);
    // The scaled quad spans 0 to 2 in x and y, so the half extent is 1 there and 0 in z.
    EXPECT_EQ(out->GetBounds().m_Extent, Vector3f(1, 1, 0));
}

TEST_F(MeshCombinerTest, RefusedInputsLeaveTheOutputUntouched)
{
    ScopedObject<Mesh> quad = ScopedObject<Mesh>::Create(), out = ScopedObject<Mesh>::Create();
    MakeQuad(*quad.Get());
    // The offset of 3 puts vertex 0 at (3, 0, 0), which shows whether a refused combine touched
    // the output.
    MakeQuad(*out.Get(), 3.0f);
    struct Case {
        const char* name;
        std::vector<CombineInstance> inputs;
        const char* message;
    } cases[] = {
        {"self", {{quad.Get(), 0}, {out.Get(), 0}}, "Output mesh can't be the same as one of the input meshes!"},
        {"submesh = count, list pass", {{quad.Get(), 1}}, "Submesh index out of range: 1!"},
        {"negative submesh", {{quad.Get(), -1}}, "Submesh index out of range: -1!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        CombineMeshes(c.inputs, *out.Get(), true, false);
        EXPECT_THAT(console.Text(), HasSubstr(c.message));
        EXPECT_EQ(out->GetVertexCount(), 4);
        EXPECT_EQ(out->GetVertices()[0], Vector3f(3, 0, 0));
    }
}

TEST_F(MeshCombinerTest, ThirtyTwoBitInputsAndTheVertexLimit)
{
    // An input with 32-bit indices is read at its width.
    ScopedObject<Mesh> wide = ScopedObject<Mesh>::Create(), out = ScopedObject<Mesh>::Create();
    MakeQuad(*wide.Get());
    // The same quad, stored with 32-bit indices.
    wide->SetUse16BitIndices(false);
    CombineInstance one {wide.Get(), 0};
    CombineMeshes(std::span<const CombineInstance>(&one, 1), *out.Get(), true, false);
    std::vector<uint32_t> triangles;
    out->GetTriangles(triangles, 0);
    EXPECT_THAT(triangles, ElementsAre(0, 1, 2, 2, 1, 3));

    // Past 65536 vertices nothing is combined.
    ScopedObject<Mesh> big = ScopedObject<Mesh>::Create();
    // Two 40000-vertex inputs make 80000 vertices, past the 65536 limit.
    std::vector<Vector3f> vertices(40000, Vector3f(1, 1, 1));
    big->SetVertices(vertices.data(), 40000);
    const CombineInstance two[] = {{big.Get(), 0}, {big.Get(), 0}};
    ConsoleCapture console;
    CombineMeshes(two, *out.Get(), true, false);
    EXPECT_THAT(console.Text(), HasSubstr("more than the 65536"));
    // The output still has the 4 vertices of the previous combine.
    EXPECT_EQ(out->GetVertexCount(), 4);
}

TEST_F(MeshCombinerTest, NoValidInputClearsTheOutput)
{
    ScopedObject<Mesh> out = ScopedObject<Mesh>::Create();
    MakeQuad(*out.Get());
    const CombineInstance none[] = {{nullptr, 0}};
    CombineMeshes(none, *out.Get(), false, false);
    // With merging off and no valid input, no vertices and no submeshes remain.
    EXPECT_EQ(out->GetVertexCount(), 0);
    EXPECT_EQ(out->GetSubMeshCount(), 0);
    CombineMeshes(none, *out.Get(), true, false);
    // With merging on, one empty submesh is left.
    EXPECT_EQ(out->GetSubMeshCount(), 1);
}
