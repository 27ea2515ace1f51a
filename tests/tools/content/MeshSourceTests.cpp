/*
 * Tests the reader of the text mesh format and the conversion of its result into an engine mesh. A
 * shared two-bone quad covers the working path: ParseGood parses text under the name quad.mesh and
 * fails the test on any error. Table-driven tests then check how weights are stored and the exact
 * first error for each malformed input, formatted as file name, line number and message separated
 * by colons. The last test passes the parsed quad to BuildMeshFromSource and compares every
 * channel, submesh and bind pose, with the console expected to stay silent.
 */
#include "MeshSource.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

// Two bones (the second one unit up), a quad of four coloured vertices in
// submesh 0 and one triangle in submesh 1.
constexpr const char* kTwoBoneQuad = R"(velto-mesh 1
# a comment
bone Root 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
bone "Tip Bone" 1 0 0 0  0 1 0 -1  0 0 1 0  0 0 0 1
vertex 0 0 0  0 0 -1  0 0  color 1 0 0 1  weights 0 1
vertex 1 0 0  0 0 -1  1 0  color 0 1 0 1  weights 0 3 1 1
vertex 1 2 0  0 0 -1  1 1  color 0 0 1 0.5  weights 1 2
vertex 0 2 0  0 0 -1  0 1  color 1 1 1 1  weights 1 0.25 0 0.75
triangle 0 1 2
triangle 0 2 3
submesh
triangle 1 2 3
)";

// Returns the mesh even when parsing fails, after recording the first error as a test failure.
MeshSource ParseGood(const std::string& text)
{
    MeshSource mesh;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseMeshSource(text, "quad.mesh", mesh, errors)) << (errors.empty() ? "" : errors[0]);
    return mesh;
}

TEST(MeshSourceTests, ReadsBonesVerticesColoursWeightsAndSubmeshes)
{
    const MeshSource mesh = ParseGood(kTwoBoneQuad);
    ASSERT_EQ(mesh.positions.size(), 4u);
    // A vertex line gives the position, normal and uv in that order: "vertex 1 2 0  0 0 -1  1 1"
    // yields position (1, 2, 0), normal (0, 0, -1) and uv (1, 1).
    EXPECT_EQ(mesh.positions[2], Vector3f(1, 2, 0));
    EXPECT_EQ(mesh.normals[1], Vector3f(0, 0, -1));
    EXPECT_EQ(mesh.uv[3], Vector2f(0, 1));
    ASSERT_EQ(mesh.colors.size(), 4u);
    EXPECT_EQ(mesh.colors[1], ColorRGBA32(0, 255, 0, 255));
    // Colour components are scaled to bytes, and 0.5 becomes 128, so 127.5 is rounded up rather
    // than truncated.
    EXPECT_EQ(mesh.colors[2], ColorRGBA32(0, 0, 255, 128));
    EXPECT_EQ(mesh.boneNames, (std::vector<std::string> {"Root", "Tip Bone"}));
    ASSERT_EQ(mesh.bindPoses.size(), 2u);
    // Rows as written: the translation in the last column.
    EXPECT_EQ(mesh.bindPoses[1].Get(1, 3), -1.0f);
    // The Tip Bone pose moves points down by one unit, so (0, 1, 0) maps to the origin.
    EXPECT_EQ(mesh.bindPoses[1].MultiplyPoint3(Vector3f(0, 1, 0)), Vector3f(0, 0, 0));
    ASSERT_EQ(mesh.subMeshes.size(), 2u);
    // Triangles before the first submesh line belong to submesh 0, and each submesh line starts
    // the next submesh.
    EXPECT_EQ(mesh.subMeshes[0], (std::vector<int32_t> {0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.subMeshes[1], (std::vector<int32_t> {1, 2, 3}));
}

TEST(MeshSourceTests, WeightsAreStoredHeaviestFirstAndSumToOne)
{
    struct Case {
        const char* name;
        int vertex;
        std::vector<int32_t> bones;
        std::vector<float> weights;
    };
    // Traced from the quad: vertex 1 has "0 3 1 1", and dividing by the total of 4 gives 0.75 and
    // 0.25. Vertex 3 has "1 0.25 0 0.75", which is reordered so that bone 0 with 0.75 comes first.
    // Vertex 2 has "1 2", a single bone scaled to 1, with bone index 0 and weight 0 in the unused
    // slot.
    const Case cases[] = {
        {"one bone", 0, {0, 0}, {1.0f, 0.0f}},
        {"scaled", 1, {0, 1}, {0.75f, 0.25f}},
        {"one bone scaled to one", 2, {1, 0}, {1.0f, 0.0f}},
        {"reordered", 3, {0, 1}, {0.75f, 0.25f}},
    };
    const MeshSource mesh = ParseGood(kTwoBoneQuad);
    ASSERT_EQ(mesh.weights.size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoneInfluence& influence = mesh.weights[static_cast<size_t>(c.vertex)];
        EXPECT_EQ(influence.boneIndex[0], c.bones[0]);
        EXPECT_EQ(influence.boneIndex[1], c.bones[1]);
        EXPECT_FLOAT_EQ(influence.weight[0], c.weights[0]);
        EXPECT_FLOAT_EQ(influence.weight[1], c.weights[1]);
        // Slots beyond the pairs given in the file keep a weight of 0.
        EXPECT_EQ(influence.weight[2], 0.0f);
        EXPECT_EQ(influence.weight[3], 0.0f);
    }
}

TEST(MeshSourceTests, AMeshWithoutBonesOrColoursAndALeadingSubmeshLine)
{
    // A submesh line before any triangle does not leave an empty submesh 0, and without bone lines
    // no vertex needs weights.
    const MeshSource mesh = ParseGood("velto-mesh 1\nvertex 0 0 0 0 1 0 0 0\nvertex 1 0 0 0 1 0 1 0\n"
                                      "vertex 0 0 1 0 1 0 0 1\nsubmesh\ntriangle 0 2 1\n");
    EXPECT_EQ(mesh.subMeshes.size(), 1u);
    EXPECT_TRUE(mesh.colors.empty());
    EXPECT_TRUE(mesh.weights.empty());
    EXPECT_TRUE(mesh.bindPoses.empty());
}

TEST(MeshSourceTests, ErrorsNameTheFileAndLine)
{
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const std::string header = "velto-mesh 1\n";
    const std::string bone = "bone B 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
    const std::string vertex = "vertex 0 0 0 0 1 0 0 0\n";
    const std::string three = vertex + vertex + vertex;
    const Case cases[] = {
        {"no header", vertex, "m:1: a mesh file starts with 'velto-mesh 1'"},
        {"other version", "velto-mesh 2\n", "m:1: a mesh file starts with 'velto-mesh 1'"},
        {"empty file", "", "m:1: a mesh file starts with 'velto-mesh 1'"},
        {"no vertex", header, "m:1: the mesh has no vertex"},
        {"no triangle", header + three, "m:4: the mesh has no triangle"},
        {"unknown line", header + "quad 0 1 2 3\n", "m:2: unknown word 'quad'"},
        {"submesh with a value", header + "submesh 1\n", "m:2: cannot read 'submesh' with 1 value(s) here"},
        {"header twice", header + header, "m:2: cannot read 'velto-mesh' with 1 value(s) here"},
        {"short vertex", header + "vertex 0 0 0 0 1 0 0\n", "m:2: a vertex needs a position, a normal and a uv"},
        {"bad number", header + "vertex 0 x 0 0 1 0 0 0\n",
         "m:2: a vertex's position, normal and uv are finite numbers"},
        {"infinite number", header + "vertex 0 inf 0 0 1 0 0 0\n",
         "m:2: a vertex's position, normal and uv are finite numbers"},
        {"unknown vertex word", header + "vertex 0 0 0 0 1 0 0 0 tangent 1 0 0 1\n",
         "m:2: cannot read 'tangent' of a vertex"},
        {"short colour", header + "vertex 0 0 0 0 1 0 0 0 color 1 1 1\n",
         "m:2: a vertex color takes four numbers from 0 to 1"},
        {"colour out of range", header + "vertex 0 0 0 0 1 0 0 0 color 1 2 1 1\n",
         "m:2: a vertex color takes four numbers from 0 to 1"},
        {"colour on some vertices", header + vertex + "vertex 0 0 0 0 1 0 0 0 color 1 1 1 1\n",
         "m:3: every vertex has a color or none does"},
        {"colour missing later", header + "vertex 0 0 0 0 1 0 0 0 color 1 1 1 1\n" + vertex,
         "m:3: every vertex has a color or none does"},
        {"weights without bones", header + "vertex 0 0 0 0 1 0 0 0 weights 0 1\n", "m:2: weights need bone lines"},
        {"bones without weights", header + bone + vertex, "m:3: every vertex of a mesh with bones has weights"},
        {"bone after a vertex", header + bone + "vertex 0 0 0 0 1 0 0 0 weights 0 1\n" + bone,
         "m:4: bones come before the first vertex"},
        {"bone named twice", header + bone + bone, "m:3: bone 'B' is named twice"},
        {"short bind pose", header + "bone B 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0\n",
         "m:2: a bone needs a name and the 16 numbers of its bind pose"},
        {"bad bind pose", header + "bone B 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 nan\n",
         "m:2: a bind pose takes 16 finite numbers"},
        {"unknown bone", header + bone + "vertex 0 0 0 0 1 0 0 0 weights 1 1\n",
         "m:3: '1' is not a bone of this mesh (0 to 0)"},
        {"zero weight", header + bone + "vertex 0 0 0 0 1 0 0 0 weights 0 0\n", "m:3: a weight is a number above 0"},
        {"odd weight words", header + bone + "vertex 0 0 0 0 1 0 0 0 weights 0\n",
         "m:3: weights take one to four pairs of a bone and a weight"},
        {"five weights", header + bone + "vertex 0 0 0 0 1 0 0 0 weights 0 1 0 1 0 1 0 1 0 1\n",
         "m:3: weights take one to four pairs of a bone and a weight"},
        {"bone weighted twice", header + bone + "bone C 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n" +
                                    "vertex 0 0 0 0 1 0 0 0 weights 1 1 1 2\n",
         "m:4: bone 1 is weighted twice"},
        {"triangle of a later vertex", header + three + "triangle 0 1 3\n",
         "m:5: '3' is not an earlier vertex (0 to 2)"},
        {"negative vertex", header + three + "triangle 0 -1 2\n", "m:5: '-1' is not an earlier vertex (0 to 2)"},
        {"short triangle", header + three + "triangle 0 1\n", "m:5: a triangle needs three vertex numbers"},
        {"empty first submesh", header + three + "submesh\nsubmesh\n", "m:6: submesh 0 has no triangle"},
        {"empty middle submesh", header + three + "triangle 0 1 2\nsubmesh\nsubmesh\n",
         "m:7: submesh 1 has no triangle"},
        {"empty last submesh", header + three + "triangle 0 1 2\nsubmesh\n", "m:6: submesh 1 has no triangle"},
        {"open quote", header + "bone \"B 1\n", "m:2: unterminated quoted text"},
        {"bone name of no UTF-8", header + "bone B\xE4r 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n",
         "m:2: the line holds bytes of no UTF-8: 'B\xE4r'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshSource mesh;
        std::vector<std::string> errors;
        // Only the first error is compared; the parser may add more after it.
        EXPECT_FALSE(ParseMeshSource(c.text, "m", mesh, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.error);
    }
}

TEST(MeshSourceTests, AMissingFileIsNamed)
{
    MeshSource mesh;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadMeshSource("/nonexistent/ghost.mesh", mesh, errors));
    ASSERT_EQ(errors.size(), 1u);
    // An unreadable file is reported by its path alone, without a line number, as its single
    // error.
    EXPECT_EQ(errors[0], "/nonexistent/ghost.mesh: cannot be read");
}

TEST(MeshSourceTests, TheEngineMeshTakesEveryChannelSubmeshAndBindPose)
{
    Testing::ObjectModelReady ready;
    Testing::ScopedObject<Mesh> mesh = Testing::ScopedObject<Mesh>::Create();
    Testing::ConsoleCapture capture;
    const MeshSource source = ParseGood(kTwoBoneQuad);
    BuildMeshFromSource(source, *mesh.Get());
    // The build must print nothing for this source.
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(mesh->GetVertices(), source.positions);
    EXPECT_EQ(mesh->GetNormals(), source.normals);
    EXPECT_EQ(mesh->GetUv(), source.uv);
    EXPECT_EQ(mesh->GetColors(), source.colors);
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(mesh->GetSubMesh(1).indexCount, 3u);
    std::vector<uint32_t> triangles;
    // Submesh 1's indices come back unchanged, even though it is the second submesh.
    mesh->AppendSubMeshTriangles(triangles, 1);
    EXPECT_EQ(triangles, (std::vector<uint32_t> {1, 2, 3}));
    ASSERT_EQ(mesh->GetBoneWeights().size(), 4u);
    // Vertex 3 was stored with its heaviest bone, bone 0, first, and the engine mesh keeps that
    // order.
    EXPECT_EQ(mesh->GetBoneWeights()[3].boneIndex[0], 0);
    EXPECT_EQ(mesh->GetBindPoses().size(), 2u);
    // The highest bone index is 1, because the quad has two bones.
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 1);
    // The quad's positions span x from 0 to 1, y from 0 to 2 and z at 0, so the centre is (0.5, 1,
    // 0).
    EXPECT_EQ(mesh->GetBounds().m_Center, Vector3f(0.5f, 1.0f, 0.0f));
    // With only four vertices, the engine mesh stores its indices in 2 bytes each.
    EXPECT_EQ(mesh->GetIndexSize(), 2);
}

} // namespace
} // namespace Velto
