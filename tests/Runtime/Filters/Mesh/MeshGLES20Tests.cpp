/*
 * Checks on the GLES 2.0 draw path that compressing a mesh changes the pixels it covers only at
 * its silhouette's edge. Silhouette clears the frame, uploads the mesh's position and colour
 * channels to a new VBO, draws submesh 0 and reads back a coverage map. The test builds a turned
 * cube and writes it with compression on. It reads the cube back through the field stream into a
 * second mesh, draws both, and requires every differing pixel to sit next to an edge of the
 * original's coverage.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/GlesDrawFixture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Velto;
using Velto::Testing::ScopedObject;

namespace {

class MeshGLES20 : public Testing::GlesDrawFixture {
protected:
    void SetUp() override
    {
        // The object model is initialised here for the ScopedObject<Mesh> instances each test
        // creates.
        Testing::InitializeObjectModelForTests();
        GlesDrawFixture::SetUp();
    }

    // Which pixels the mesh covers, drawn white through a VBO of its own.
    std::vector<bool> Silhouette(Mesh& mesh)
    {
        // Clearing first keeps an earlier draw out of this map, so each call sees only the mesh
        // passed in.
        Clear();
        GLES2VBO vbo;
        VertexChannelMask missing = 0;
        const VertexChannelMask channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
        // The cube sets no colours; whatever the mesh cannot supply is reported in missing, and
        // that mask is handed to the draw.
        EXPECT_TRUE(mesh.UploadToVBO(channels, missing, vbo));
        ChannelAssigns assigns;
        assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
        assigns.Bind(kVertexChannelColor, kVertexTargetColor);
        DrawVBOSubMesh(vbo, mesh, assigns, 0, missing);
        std::vector<bool> covered;
        // Row-major, so pixel (x, y) is at index y * kSize + x, the layout the test indexes by; a
        // red value above 128 counts as covered.
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                covered.push_back(Pixel(x, y)[0] > 128);
        }
        return covered;
    }
};

// A cube of 8 corners turned so that its silhouette is a hexagon, scaled
// to fill the clip space of the fixture.
void MakeTurnedCube(Mesh& mesh)
{
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    // Twelve triangles, two for each of the six faces, 36 indices over corners 0 to 7.
    const int32_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 6, 5, 7, 0, 1, 4, 4, 1, 5, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6,
        1, 3, 5, 5, 3, 7};
    Matrix4x4f turn;
    // A small offset, a rotation whose quaternion components square-sum to about 0.9995, and a
    // uniform scale of 1.1, applied to every corner below.
    turn.SetTRS(Vector3f(0.05f, -0.05f, 0), Quaternionf(0.28f, 0.36f, 0.1f, 0.884f), Vector3f(1.1f, 1.1f, 1.1f));
    for (Vector3f& corner : corners)
        corner = turn.MultiplyPoint3(corner);
    mesh.SetVertices(corners.data(), 8);
    mesh.SetTrianglesOrStrip(faces, 36, 0, false);
}

} // namespace

// The cube read back from its compressed form covers the same pixels as
// the original, except on the silhouette's edge (one pixel at most).
TEST_F(MeshGLES20, CompressedCubeMatchesTheUncompressedSilhouette)
{
    ScopedObject<Mesh> cube = ScopedObject<Mesh>::Create();
    MakeTurnedCube(*cube.Get());
    // Level 1 is set before the write, so the fields hold the compressed form and the decoded mesh
    // carries its quantisation error.
    cube->SetMeshCompression(1);
    ScopedObject<Mesh> decoded = ScopedObject<Mesh>::Create();
    ASSERT_TRUE(Testing::ReadFields(*decoded.Get(), Testing::WriteFields(*cube.Get())));
    ASSERT_EQ(decoded->GetVertexCount(), 8);

    const std::vector<bool> original = Silhouette(*cube.Get());
    const std::vector<bool> compressed = Silhouette(*decoded.Get());
    int coveredCount = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool covered = original[static_cast<size_t>(y * kSize + x)];
            coveredCount += covered ? 1 : 0;
            // Equal pixels need no check; only a mismatch has to be explained by a nearby edge.
            if (covered == compressed[static_cast<size_t>(y * kSize + x)])
                continue;
            // A differing pixel must touch the original silhouette's edge.
            bool nearEdge = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // The bounds test drops neighbours outside the frame, so a pixel on the border
                    // is checked against its in-frame neighbours only.
                    if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize &&
                        original[static_cast<size_t>(ny * kSize + nx)] != covered)
                        nearEdge = true;
                }
            }
            EXPECT_TRUE(nearEdge) << "pixel " << x << ", " << y;
        }
    }
    // More than 16 and fewer than all pixels covered: if the cube vanished or filled the frame,
    // the comparison would pass without testing anything.
    EXPECT_GT(coveredCount, 16);
    EXPECT_LT(coveredCount, kSize * kSize);
    // The draws must raise no GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
