// Mesh filters handing their mesh to mesh renderers, the renderers' draws on
// the mesh test device, their bounds and the scaled copy of the mesh.
#include "Runtime/Camera/MeshRenderer.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/MeshTestDevice.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Four quads side by side along x, one submesh each: submesh i spans x from
// 2i to 2i + 1 and y from 0 to i + 1.
void MakeFourQuads(Mesh& mesh)
{
    std::vector<Vector3f> vertices;
    for (int i = 0; i < 4; ++i) {
        const float x = 2.0f * static_cast<float>(i);
        const float top = static_cast<float>(i + 1);
        for (const Vector3f& v : {Vector3f(x, 0, 0), Vector3f(x + 1, 0, 0), Vector3f(x, top, 0), Vector3f(x + 1, top, 0)})
            vertices.push_back(v);
    }
    mesh.SetVertices(vertices.data(), static_cast<int>(vertices.size()));
    mesh.SetSubMeshCount(4);
    for (int i = 0; i < 4; ++i) {
        const int32_t b = 4 * i;
        const int32_t triangles[] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        mesh.SetTrianglesOrStrip(triangles, 6, i, false);
    }
    mesh.RecalculateBounds();
}

class MeshRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto device = std::make_unique<Testing::MeshTestDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kSceneSlot, m_Scene.Get());
        m_Mesh = CreateObjectOfClass<Mesh>();
        MakeFourQuads(*m_Mesh);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        UpdateQueuedRenderers();
        DeleteObjectInstance(m_Mesh);
        SetManagerByIndex(kSceneSlot, nullptr);
        CleanupShaderSystem();
        DestroyGfxDevice();
    }

    GameObject& NewObject(std::initializer_list<const char*> components)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("rendered", components);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // A game object with a filter holding the mesh and a renderer.
    MeshRenderer& NewRenderer()
    {
        GameObject& gameObject = NewObject({"MeshFilter", "MeshRenderer"});
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
        return *gameObject.QueryComponent<MeshRenderer>();
    }
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> draws;
        for (const std::string& line : m_Device->GetLog()) {
            if (line.rfind("DrawVBO", 0) == 0)
                draws.push_back(line.substr(0, line.find(',')));
        }
        return draws;
    }

    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<Scene> m_Scene = Testing::ScopedObject<Scene>::Create();
    Testing::MeshTestDevice* m_Device = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_GameObjects;
};

// ---- The filter hands its mesh over ----

TEST_F(MeshRendererTest, TheFilterHandsItsMeshToTheRendererWhicheverCameFirst)
{
    GameObject& filterFirst = NewObject({"MeshFilter"});
    filterFirst.QueryComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
    MeshRenderer* late = static_cast<MeshRenderer*>(AddComponentByClassName(filterFirst, "MeshRenderer"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetCachedMesh(), m_Mesh) << "\"OnDidAddComponent\" gives a renderer added later the mesh";

    MeshRenderer& renderer = NewRenderer();
    EXPECT_EQ(renderer.GetCachedMesh(), m_Mesh);
    EXPECT_EQ(renderer.GetMeshReference().GetInstanceID(), m_Mesh->GetInstanceID());
    renderer.GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
}

// ---- Drawing ----

TEST_F(MeshRendererTest, RenderDrawsOneSubmeshPerMaterialPass)
{
    MeshRenderer& renderer = NewRenderer();
    Material* const red = Material::CreateFromShaderText(
        "Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }", 0);
    Material* const blue = Material::CreateFromShaderText(
        "Shader \"Blue\" { SubShader { Pass { Color (0,0,1,1) } } }", 0);
    renderer.SetMaterialCount(2);
    renderer.SetMaterialAt(red, 0);
    renderer.SetMaterialAt(blue, 1);
    m_Device->GetLog().clear();
    for (int i = 0; i < renderer.GetMaterialCount(); ++i) {
        Material* const material = renderer.GetMaterial(i).Get();
        const ChannelAssigns* const channels = material->SetPass(0);
        ASSERT_NE(channels, nullptr);
        renderer.Render(renderer.GetSubsetIndex(i), *channels);
    }
    // Submesh i starts at index 6i (byte 12i).
    EXPECT_THAT(Draws(), ElementsAre("DrawVBO(first=0", "DrawVBO(first=12"));
    // A subset index past the last submesh draws the last one.
    m_Device->GetLog().clear();
    renderer.Render(9, *red->SetPass(0));
    EXPECT_THAT(Draws(), ElementsAre("DrawVBO(first=36"));
    for (Material* material : {red, blue}) {
        Shader* const shader = material->GetShader();
        DeleteObjectInstance(material);
        DeleteObjectInstance(shader);
    }
}

TEST_F(MeshRendererTest, ADestroyedMeshLeavesNothingToDrawAndAZeroBox)
{
    MeshRenderer& renderer = NewRenderer();
    DeleteObjectInstance(m_Mesh);
    m_Mesh = nullptr;
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshToDraw(), nullptr);
    Material* const material = Material::Create(kActivateInstantiated);
    m_Device->GetLog().clear();
    renderer.Render(0, *material->SetPass(0));
    EXPECT_THAT(Draws(), IsEmpty());
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    DeleteObjectInstance(material);
}

// ---- Bounds ----

TEST_F(MeshRendererTest, LocalBoundsFollowTheSubsetIndicesClampedToTheSubmeshes)
{
    struct Case {
        const char* name;
        int materials;
        std::vector<uint32_t> subsets;
        Vector3f min, max;
    };
    const Case cases[] = {
        {"no subset indices: the whole mesh", 1, {}, {0, 0, 0}, {7, 4, 0}},
        {"one material, subset 3", 1, {3}, {6, 0, 0}, {7, 4, 0}},
        {"one material, subset 1", 1, {1}, {2, 0, 0}, {3, 2, 0}},
        {"two materials: the union", 2, {0, 2}, {0, 0, 0}, {5, 3, 0}},
        {"subset 7 of 4 submeshes: the last", 1, {7}, {6, 0, 0}, {7, 4, 0}},
        {"a huge subset index: the last", 1, {0xffffff00u}, {0, 0, 0}, {1, 1, 0}},
    };
    MeshRenderer& renderer = NewRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.SetMaterialCount(c.materials);
        renderer.SetSubsetIndices(c.subsets);
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        EXPECT_EQ(bounds.GetMin(), c.min);
        EXPECT_EQ(bounds.GetMax(), c.max);
    }
}

TEST_F(MeshRendererTest, NoMeshGivesTheZeroBox)
{
    GameObject& gameObject = NewObject({"MeshRenderer"});
    AABB bounds;
    gameObject.QueryComponent<MeshRenderer>()->GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
}

// ---- The scaled copy ----

TEST_F(MeshRendererTest, OnlyNonUniformScaleDrawsAScaledCopy)
{
    MeshRenderer& renderer = NewRenderer();
    Transform& transform = *renderer.GetGameObject().GetTransformPtr();
    struct Step {
        const char* name;
        Vector3f scale;
        bool copy;
    };
    const Step steps[] = {
        {"no scale", {1, 1, 1}, false},
        {"uniform scale", {2, 2, 2}, false},
        {"non-uniform scale", {2, 1, 1}, true},
        {"back to uniform", {3, 3, 3}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        transform.SetLocalScale(step.scale);
        Mesh* const drawn = renderer.GetMeshToDraw();
        EXPECT_EQ(drawn != m_Mesh, step.copy);
        EXPECT_EQ(renderer.GetScaledMesh() != nullptr, step.copy);
        if (step.copy) {
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(drawn->GetVertices()[1], Vector3f(2, 0, 0)) << "the scale lives in the copied geometry";
            EXPECT_EQ(drawn->GetHideFlags(), 13);
        }
    }
}

TEST_F(MeshRendererTest, TheCopyIsRebuiltOnlyForARealScaleChangeOrAMeshChange)
{
    MeshRenderer& renderer = NewRenderer();
    Transform& transform = *renderer.GetGameObject().GetTransformPtr();
    transform.SetLocalScale(Vector3f(2, 1, 1));
    Mesh* const copy = renderer.GetMeshToDraw();
    ASSERT_NE(copy, m_Mesh);
    // Under 1e-5 in every element: the copy as it was.
    transform.SetLocalScale(Vector3f(2.000001f, 1, 1));
    EXPECT_EQ(renderer.GetMeshToDraw(), copy);
    EXPECT_EQ(copy->GetVertices()[1].x, 2.0f);
    // A real change: the same copy, rebuilt.
    transform.SetLocalScale(Vector3f(3, 1, 1));
    EXPECT_EQ(renderer.GetMeshToDraw(), copy);
    EXPECT_EQ(copy->GetVertices()[1].x, 3.0f);
    // The mesh changed: rebuilt at the same scale.
    std::vector<Vector3f> moved = m_Mesh->GetVertices();
    moved[1].x = 1.5f;
    m_Mesh->SetVertices(moved.data(), static_cast<int>(moved.size()));
    EXPECT_EQ(renderer.GetMeshToDraw()->GetVertices()[1].x, 4.5f);
}

// ---- One-frame renderers ----

TEST_F(MeshRendererTest, AnIntermediateRendererForgetsADestroyedMeshAndLetsGoOfALiveOne)
{
    IntermediateRendererList list;
    list.push_back(IntermediateRenderer::Create(Matrix4x4f::identity, m_Mesh, PPtr<Material>(), 0));
    ASSERT_NE(list[0], nullptr);
    m_Mesh->RecalculateBounds();   // a change needs nothing
    EXPECT_EQ(list[0]->GetMesh(), m_Mesh);
    DeleteObjectInstance(m_Mesh);
    m_Mesh = nullptr;
    EXPECT_EQ(list[0]->GetMesh(), nullptr) << "the mesh told it it went away";
    ClearIntermediateRendererList(list, 0);

    // A renderer cleared first unlinks itself: the mesh's end reaches nobody.
    Mesh* const other = CreateObjectOfClass<Mesh>();
    list.push_back(IntermediateRenderer::Create(Matrix4x4f::identity, other, PPtr<Material>(), 0));
    ClearIntermediateRendererList(list, 0);
    DeleteObjectInstance(other);
}

} // namespace
} // namespace Velto
