// A skinned bar drawn by a skinned mesh renderer through its own ES 2.0
// vertex buffer (mapped, written by the skinning, unmapped), straight and
// bent 90 degrees at its joint, read back as 8 x 8 coverage.
#include "Runtime/Camera/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Support/GlesDrawFixture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Velto {
namespace {

// The recording device with real ES 2.0 vertex buffers.
class VBODevice final : public RecordingGfxDevice {
public:
    VBODevice() : RecordingGfxDevice(kGfxRendererOpenGLES20) { SetRecording(false); }
    VBO* CreateVBO() override
    {
        m_VBOs.push_back(std::make_unique<GLES2VBO>());
        return m_VBOs.back().get();
    }
    void DeleteVBO(VBO* vbo) override
    {
        std::erase_if(m_VBOs, [vbo](const std::unique_ptr<GLES2VBO>& kept) { return kept.get() == vbo; });
    }

private:
    std::vector<std::unique_ptr<GLES2VBO>> m_VBOs;
};

// A bar x -0.25..0.25, y -0.75..0.75 in clip space: its lower half on bone 0,
// its upper half (rows from y 0) on bone 1, with two-bone records; both bones
// at the origin at rest (identity bind poses).
void MakeJointedBar(Mesh& mesh)
{
    const float rows[] = {-0.75f, -0.25f, 0.0f, 0.0f, 0.25f, 0.75f};
    std::vector<Vector3f> vertices;
    std::vector<BoneInfluence> weights;
    for (int row = 0; row < 6; ++row) {
        for (const float x : {-0.25f, 0.25f}) {
            vertices.emplace_back(x, rows[row], 0.0f);
            BoneInfluence influence;
            influence.weight[0] = 1.0f;
            influence.boneIndex[0] = row < 3 ? 0 : 1;
            influence.boneIndex[1] = row < 3 ? 1 : 0;
            weights.push_back(influence);
        }
    }
    std::vector<int32_t> triangles;
    for (const int32_t row : {0, 1, 3, 4}) {
        const int32_t a = row * 2;
        triangles.insert(triangles.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    mesh.SetVertices(vertices.data(), static_cast<int>(vertices.size()));
    mesh.SetTrianglesOrStrip(triangles.data(), static_cast<int>(triangles.size()), 0, false);
    mesh.RecalculateBounds();
    mesh.SetBoneWeights(weights.data(), static_cast<int>(weights.size()));
    const Matrix4x4f poses[] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh.SetBindPoses(poses, 2);
}

// The bar with its upper half turned 90 degrees about z: an L.
constexpr const char* kBentBar = "........\n"
                                 "........\n"
                                 "........\n"
                                 ".###....\n"
                                 ".####...\n"
                                 "...##...\n"
                                 "...##...\n"
                                 "........\n";

class SkinnedMeshGLES20 : public Testing::GlesDrawFixture {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        GlesDrawFixture::SetUp();
        SetGfxDevice(std::make_unique<VBODevice>());
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        UpdateQueuedRenderers();
        GlesDrawFixture::TearDown();
    }

    GameObject& NewObject(const char* name, std::initializer_list<const char*> components)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, components);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }

    // Coverage rows from the top, '#' for a white pixel.
    std::string Draw(SkinnedMeshRenderer& renderer)
    {
        Clear();
        ChannelAssigns assigns;
        assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
        assigns.Bind(kVertexChannelColor, kVertexTargetColor);
        renderer.BecameVisible();
        renderer.Render(0, assigns);
        std::string rows;
        for (int y = kSize - 1; y >= 0; --y) {
            for (int x = 0; x < kSize; ++x)
                rows += Pixel(x, y)[0] > 128 ? '#' : '.';
            rows += '\n';
        }
        return rows;
    }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(SkinnedMeshGLES20, ABarBentNinetyDegreesAtItsJointDrawsAnL)
{
    Testing::ScopedObject<Mesh> mesh = Testing::ScopedObject<Mesh>::Create();
    MakeJointedBar(*mesh.Get());
    Transform& root = *NewObject("root", {"Transform"}).QueryComponent<Transform>();
    Transform& tip = *NewObject("tip", {"Transform"}).QueryComponent<Transform>();
    SkinnedMeshRenderer& renderer =
        *NewObject("bar", {"SkinnedMeshRenderer"}).QueryComponent<SkinnedMeshRenderer>();
    renderer.SetQuality(2);
    renderer.SetBones({&root, &tip});
    renderer.SetSharedMesh(mesh.Get());

    EXPECT_EQ(Draw(renderer), "........\n"
                              "...##...\n"
                              "...##...\n"
                              "...##...\n"
                              "...##...\n"
                              "...##...\n"
                              "...##...\n"
                              "........\n");

    tip.SetLocalEulerAngles(Vector3f(0.0f, 0.0f, 90.0f));
    EXPECT_EQ(Draw(renderer), kBentBar);

    // Drawn again through the per-frame update: the buffer ring moves on and
    // still holds the bent bar.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(Draw(renderer), kBentBar);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
} // namespace Velto
