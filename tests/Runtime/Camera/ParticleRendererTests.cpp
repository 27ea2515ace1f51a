// Particle renderers: quads per render mode, size limits, texture-sheet
// frames, the back-to-front sort, bounds and scene registration, and the
// draw through the device's dynamic quad stream on the mesh test device.
#include "Runtime/Camera/ParticleRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Support/MeshTestDevice.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/ParticleServicesTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;

// Full energy with energy equal to startEnergy reads as a particle just born, so an animated sheet
// shows frame 0; the colour is distinct so tests can see it copied unchanged onto every vertex.
Particle MakeParticle(const Vector3f& position, float size = 1.0f)
{
    Particle particle{};
    particle.position = position;
    particle.size = size;
    particle.energy = 1.0f;
    particle.startEnergy = 1.0f;
    particle.color = ColorRGBA32(10, 20, 30, 40);
    return particle;
}

// Quads of particles with no size limit (the constant far above any size).
std::vector<ParticleVertex> Build(const std::vector<Particle>& particles, ParticleQuadParams params)
{
    // Room is sized at four vertices per particle as an upper bound; BuildQuads returns how many
    // quads it wrote and the resize trims the rest, so a mode that builds nothing leaves an empty
    // vector.
    std::vector<ParticleVertex> vertices(particles.size() * 4);
    const uint32_t quads = ParticleRenderer::BuildQuads(particles, params, vertices.data());
    vertices.resize(quads * 4);
    return vertices;
}

ParticleQuadParams Unlimited(int mode)
{
    ParticleQuadParams params;
    params.mode = mode;
    params.maxSizeConstant = 1000.0f;
    return params;
}

// Checks only as many corners as are given, starting at the quad's first vertex, so a caller may
// check one or two corners of a quad; the ASSERT_LT stops the loop before it reads past the built
// vertices.
void ExpectCorners(const std::vector<ParticleVertex>& vertices, size_t quad, std::initializer_list<Vector3f> corners)
{
    size_t i = quad * 4;
    for (const Vector3f& corner : corners) {
        // The trace names the corner's place within its quad (0 to 3), not its index in the whole
        // vertex array.
        SCOPED_TRACE("corner " + std::to_string(i - quad * 4));
        ASSERT_LT(i, vertices.size());
        EXPECT_NEAR(vertices[i].position.x, corner.x, 1e-5f);
        EXPECT_NEAR(vertices[i].position.y, corner.y, 1e-5f);
        EXPECT_NEAR(vertices[i].position.z, corner.z, 1e-5f);
        ++i;
    }
}

// ---- Quads ----

TEST(ParticleQuadTests, BillboardsFaceTheCameraWithTheirColourAndWholeTexture)
{
    // Size 2 gives a half size of 1 around (1, 2, -5): x runs 0 to 2 and y runs 1 to 3, and the
    // corners go top-left, top-right, bottom-right, bottom-left with UVs (0,1), (1,1), (1,0),
    // (0,0).
    const std::vector<ParticleVertex> v = Build({MakeParticle(Vector3f(1, 2, -5), 2.0f)}, Unlimited(0));
    ASSERT_EQ(v.size(), 4u);
    ExpectCorners(v, 0, {Vector3f(0, 3, -5), Vector3f(2, 3, -5), Vector3f(2, 1, -5), Vector3f(0, 1, -5)});
    const Vector2f uvs[] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].uv.x, uvs[i].x);
        EXPECT_EQ(v[i].uv.y, uvs[i].y);
        EXPECT_EQ(v[i].normal, Vector3f(0, 0, 1));
        EXPECT_EQ(v[i].color, ColorRGBA32(10, 20, 30, 40));
    }
}

// Modes 0 to 4 as these cases use them: 0 billboard, 1 forward stretch, 2 sorted billboard, 3
// stretch, 4 horizontal billboard; each particle sits at the origin, so the corners are the
// offsets themselves.
TEST(ParticleQuadTests, EveryModeBuildsItsShape)
{
    struct ModeCase {
        const char* name;
        int mode;
        float rotation;
        Vector3f velocity;
        std::vector<Vector3f> corners;
    };
    // Half of the default particle size 1 from MakeParticle.
    const float h = 0.5f;
    const ModeCase cases[] = {
        {"billboard", 0, 0.0f, Vector3f(0, 0, 0), {Vector3f(-h, h, 0), Vector3f(h, h, 0), Vector3f(h, -h, 0), Vector3f(-h, -h, 0)}},
        {"sorted billboard draws as a billboard", 2, 0.0f, Vector3f(0, 0, 0),
            {Vector3f(-h, h, 0), Vector3f(h, h, 0), Vector3f(h, -h, 0), Vector3f(-h, -h, 0)}},
        {"rotated billboard, quarter turn", 0, kPI / 2.0f, Vector3f(0, 0, 0),
            {Vector3f(h, h, 0), Vector3f(h, -h, 0), Vector3f(-h, -h, 0), Vector3f(-h, h, 0)}},
        {"horizontal billboard lies in XZ", 4, 0.0f, Vector3f(0, 0, 0),
            {Vector3f(-h, 0, h), Vector3f(h, 0, h), Vector3f(h, 0, -h), Vector3f(-h, 0, -h)}},
        {"rotated horizontal: the diamond of half area", 4, 1e-30f, Vector3f(0, 0, 0),
            {Vector3f(h, 0, 0), Vector3f(0, 0, h), Vector3f(-h, 0, 0), Vector3f(0, 0, -h)}},
        // Stretch: L = 0 + 2 * 1 / 2 = 1 along (0, 2, 0): tail at y = -2.
        {"stretch backwards", 3, 0.0f, Vector3f(0, 2, 0),
            {Vector3f(0, 0, 0), Vector3f(0, -2, 0), Vector3f(0, -2, 0), Vector3f(0, 0, 0)}},
        {"stretch without velocity degenerates", 3, 0.0f, Vector3f(0, 0, 0),
            {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)}},
        {"forward stretch", 1, 0.0f, Vector3f(0, 2, 0),
            {Vector3f(-h, 0, 0), Vector3f(-h, 2, 0), Vector3f(h, 2, 0), Vector3f(h, 0, 0)}},
        {"forward stretch without velocity falls back to x", 1, 0.0f, Vector3f(0, 0, 0),
            {Vector3f(0, h, 0), Vector3f(0, h, 0), Vector3f(0, -h, 0), Vector3f(0, -h, 0)}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Particle particle = MakeParticle(Vector3f(0, 0, 0));
        particle.rotation = c.rotation;
        particle.velocity = c.velocity;
        // One particle per case, so exactly one quad of four vertices must come back.
        const std::vector<ParticleVertex> v = Build({particle}, Unlimited(c.mode));
        ASSERT_EQ(v.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(v[i].position.x, c.corners[i].x, 1e-5f);
            EXPECT_NEAR(v[i].position.y, c.corners[i].y, 1e-5f);
            EXPECT_NEAR(v[i].position.z, c.corners[i].z, 1e-5f);
        }
    }
}

// Only the middle particle is rotated, yet the third quad, whose particle has rotation 0, comes
// out as the diamond too; the first quad, built before any rotation was seen, keeps the square
// corner (-0.5, 0, 0.5).
TEST(ParticleQuadTests, TheFirstRotatedParticleTurnsTheRestOfTheDraw)
{
    Particle rotated = MakeParticle(Vector3f(0, 0, 0));
    // Any rotation other than zero, even 1e-30, takes the rotated path.
    rotated.rotation = 1e-30f;
    const std::vector<ParticleVertex> v =
        Build({MakeParticle(Vector3f(0, 0, 0)), rotated, MakeParticle(Vector3f(0, 0, 0))}, Unlimited(4));
    ASSERT_EQ(v.size(), 12u);
    ExpectCorners(v, 0, {Vector3f(-0.5f, 0, 0.5f)});
    // The diamond after the rotated particle.
    ExpectCorners(v, 2, {Vector3f(0.5f, 0, 0), Vector3f(0, 0, 0.5f)});
}

// The corner 1 x minus the corner 0 x is the quad's width, which is the particle size after the
// limit is applied.
TEST(ParticleQuadTests, SizeIsLimitedByDepth)
{
    ParticleQuadParams params;
    params.mode = 0;
    params.maxSizeSlope = -0.25f;   // a quarter of the depth
    // With slope -0.25 and the particle at z = -4, the limit is 1, so size 3 is drawn 1 wide.
    const std::vector<ParticleVertex> v = Build({MakeParticle(Vector3f(0, 0, -4), 3.0f)}, params);
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 1.0f, 1e-6f) << "clamped to the limit at depth 4";
    params.maxSizeSlope = 0.0f;
    params.maxSizeConstant = 10.0f;
    // Slope 0 with constant 10 gives a limit of 10, above size 3, so the width stays 3.
    const std::vector<ParticleVertex> small = Build({MakeParticle(Vector3f(0, 0, -4), 3.0f)}, params);
    EXPECT_NEAR(small[1].position.x - small[0].position.x, 3.0f, 1e-6f);
}

TEST(ParticleQuadTests, UnknownModesBuildNothing)
{
    // A negative mode and modes above the highest known one (5) must all build zero quads.
    for (const int mode : {-1, 6, 1000}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(Build({MakeParticle(Vector3f(0, 0, 0))}, Unlimited(mode)).empty());
    }
}

TEST(ParticleQuadTests, TextureSheetFramesFollowTheAge)
{
    Testing::ObjectModelReady ready;
    Testing::ScopedObject<ParticleRenderer> renderer = Testing::ScopedObject<ParticleRenderer>::Create();
    // Four columns by two rows give 8 frames, each 0.25 wide and 0.5 tall.
    renderer->GetUVAnimation().xTile = 4;
    renderer->GetUVAnimation().yTile = 2;
    renderer->RebuildUVFrames();
    const std::vector<Rectf>& frames = renderer->GetUVFrames();
    ASSERT_EQ(frames.size(), 8u);
    // Frames run left to right along the top row first, with y measured from the bottom: frame 0
    // starts at y 0.5, and frame 5 is column 1 of the lower row, at (0.25, 0).
    EXPECT_EQ(frames[0], Rectf(0, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(frames[5], Rectf(0.25f, 0, 0.25f, 0.5f));

    ParticleQuadParams params = Unlimited(0);
    params.frames = frames;
    params.totalFrames = 8;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct AgeCase {
        const char* name;
        float energy, startEnergy;
        size_t frame;
    };
    // The frame is the used fraction of life times 8, rounded down: 30 % left gives 0.7 x 8 = 5.6,
    // so frame 5; 1e-6 left gives just under 8, so frame 7; NaN, infinite/infinite and zero start
    // energy all fall back to frame 0.
    const AgeCase cases[] = {
        {"30 % of life left", 0.3f, 1.0f, 5},
        {"just born", 1.0f, 1.0f, 0},
        {"last moment", 1e-6f, 1.0f, 7},
        {"NaN energy counts as birth", nan, 1.0f, 0},
        {"infinite energies count as birth", inf, inf, 0},
        {"zero start energy", 0.5f, 0.0f, 0},
    };
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Particle particle = MakeParticle(Vector3f(0, 0, 0));
        particle.energy = c.energy;
        particle.startEnergy = c.startEnergy;
        const std::vector<ParticleVertex> v = Build({particle}, params);
        // Vertex 3 is the corner whose UV was (0, 0) for the whole texture, so with a sheet it
        // takes the chosen frame's origin.
        EXPECT_EQ(v[3].uv.x, frames[c.frame].x);
        EXPECT_EQ(v[3].uv.y, frames[c.frame].y);
    }
}

TEST(ParticleQuadTests, OneTileMeansNoFrameTableAndHugeSheetsAreCapped)
{
    Testing::ObjectModelReady ready;
    Testing::ScopedObject<ParticleRenderer> renderer = Testing::ScopedObject<ParticleRenderer>::Create();
    // The renderer's default tiling yields an empty frame table, so particles then use the whole
    // texture.
    renderer->RebuildUVFrames();
    EXPECT_TRUE(renderer->GetUVFrames().empty());
    renderer->GetUVAnimation().xTile = -3;
    renderer->GetUVAnimation().yTile = 0;
    // Tile counts of zero or below give no table, and the rebuild writes 1 back into xTile.
    renderer->RebuildUVFrames();
    EXPECT_TRUE(renderer->GetUVFrames().empty());
    EXPECT_EQ(renderer->GetUVAnimation().xTile, 1);
    // 65536 x 65536 overflows 32 bits: the table stops at the cap.
    renderer->GetUVAnimation().xTile = 65536;
    renderer->GetUVAnimation().yTile = 65536;
    renderer->RebuildUVFrames();
    EXPECT_EQ(static_cast<int64_t>(renderer->GetUVFrames().size()), ParticleRenderer::kMaxUVFrames);
    // Frame 1 is column 1 of the top row: x = 1/65536 and y = 1 - 1/65536, each tile 1/65536 on a
    // side.
    EXPECT_EQ(renderer->GetUVFrames()[1], Rectf(1.0f / 65536.0f, 1.0f - 1.0f / 65536.0f, 1.0f / 65536.0f, 1.0f / 65536.0f));
}

TEST(ParticleQuadTests, TheSortPutsTheFarthestFirstAndKeepsTies)
{
    std::vector<Particle> particles;
    // With the identity matrix the farthest particle has the most negative z; -5 appears twice to
    // check that ties keep their input order.
    const float depths[] = {-1, -5, -3, -5, -2};
    for (size_t i = 0; i < std::size(depths); ++i) {
        particles.push_back(MakeParticle(Vector3f(0, 0, depths[i])));
        particles.back().size = static_cast<float>(i);   // marks the original place
    }
    ParticleRenderer::SortBackToFront(particles, Matrix4x4f::identity);
    std::vector<float> order;
    for (const Particle& particle : particles)
        order.push_back(particle.size);
    // Index 1 (z -5) comes before index 3 (also -5) because it came first, then -3, -2 and -1.
    EXPECT_THAT(order, ElementsAre(1.0f, 3.0f, 2.0f, 4.0f, 0.0f));
    // A second sort of already sorted particles must leave the tied pair in place.
    ParticleRenderer::SortBackToFront(particles, Matrix4x4f::identity);
    EXPECT_EQ(particles[1].size, 3.0f) << "sorted input stays as it is";
}

// ---- Renderer on a game object ----

class ParticleRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        ReseedParticleRandom();
        // The fixture keeps a raw pointer to the device while ownership moves to SetGfxDevice; the
        // pointer stays valid until DestroyGfxDevice in TearDown.
        auto device = std::make_unique<Testing::MeshTestDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        // Scene and render manager go into their slots before any game object is created, and the
        // window rect gives the camera a viewport to render into.
        SetManagerByIndex(kSceneSlot, m_Scene.Get());
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        m_GameObjects.push_back(&cameraObject);
        m_Camera = cameraObject.QueryComponent<Camera>();
        m_Manager->SetCurrentCamera(m_Camera);
        GameObject& system =
            CreateGameObjectWithComponents("system", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
        // The camera stays at the origin, and the system sits 10 units away along z, where the
        // tests emit their particles.
        system.GetTransformPtr()->SetLocalPosition(Vector3f(0, 0, 10));
        m_GameObjects.push_back(&system);
        m_Emitter = system.QueryComponent<EllipsoidParticleEmitter>();
        m_Renderer = system.QueryComponent<ParticleRenderer>();
        m_Channels.Bind(kVertexChannelPosition, kVertexTargetPosition);
    }
    void TearDown() override
    {
        // The current camera is cleared and the objects destroyed before the queued renderers are
        // flushed; only then are the managers taken out of their slots and the device destroyed.
        m_Manager->SetCurrentCamera(nullptr);
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        UpdateQueuedRenderers();
        SetManagerByIndex(kSceneSlot, nullptr);
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        DestroyGfxDevice();
    }

    // Keeps only the log lines that start with "DrawChunk" (rfind at position 0 tests for a
    // prefix), so other device calls do not disturb the comparisons.
    std::vector<std::string> Chunks() const
    {
        std::vector<std::string> draws;
        for (const std::string& line : m_Device->GetLog()) {
            if (line.rfind("DrawChunk", 0) == 0)
                draws.push_back(line);
        }
        return draws;
    }

    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedParticleSystemServices m_PlayerServices;   // emitters queue their renderers
    // Scene and manager are created when the fixture is constructed, before SetUp registers them.
    Testing::ScopedObject<Scene> m_Scene = Testing::ScopedObject<Scene>::Create();
    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::MeshTestDevice* m_Device = nullptr;
    Camera* m_Camera = nullptr;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
    ParticleRenderer* m_Renderer = nullptr;
    ChannelAssigns m_Channels;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(ParticleRendererTest, OneQuadChunkPerSystemInCameraSpace)
{
    // Three particles of size 0.5 at the system's position give three quads.
    for (int i = 0; i < 3; ++i)
        m_Emitter->EmitParticle(Vector3f(0, 0, 10), Vector3f(0, 0, 0), 0.5f, 1.0f, ColorRGBA32(255, 0, 0, 255), 0, 0);
    Matrix4x4f view;
    // Translating by -1 in z moves the particles from z 10 to camera-space z 9, which the first
    // vertex must show.
    view.SetTranslate(Vector3f(0, 0, -1));
    m_Device->SetViewMatrix(view);
    // The log is cleared so only this Render's draw is compared.
    m_Device->GetLog().clear();
    m_Renderer->Render(0, m_Channels);
    // Three quads give 12 vertices and 6 triangles, with no indices.
    EXPECT_THAT(Chunks(), ElementsAre("DrawChunk(mask=15, vertices=12, indices=0, primitive=2, triangles=6)"));
    // The view matrix is compared byte for byte against the one set before Render.
    EXPECT_EQ(std::memcmp(&m_Device->GetViewMatrix(), &view, sizeof(view)), 0) << "the view matrix is restored";
    const std::vector<uint8_t>& bytes = m_Device->GetTestDynamicVBO().lastVertices;
    ASSERT_EQ(bytes.size(), 12 * sizeof(ParticleVertex));
    ParticleVertex first;
    // The raw bytes of the dynamic stream are copied into a vertex object rather than read in
    // place.
    std::memcpy(&first, bytes.data(), sizeof(first));
    EXPECT_NEAR(first.position.z, 9.0f, 1e-5f) << "moved by the view matrix";
    EXPECT_EQ(first.color, ColorRGBA32(255, 0, 0, 255));
}

TEST_F(ParticleRendererTest, NothingIsDrawnWithoutParticlesOrAShape)
{
    m_Renderer->Render(0, m_Channels);
    EXPECT_TRUE(Chunks().empty()) << "no particles";
    m_Emitter->EmitParticle(Vector3f(0, 0, 10), Vector3f(0, 0, 0), 0.5f, 1.0f, ColorRGBA32(255, 0, 0, 255), 0, 0);
    // The log is not cleared between these renders, so the empty checks show that none of them
    // drew anything.
    for (const int mode : {6, -1, 99}) {
        m_Renderer->SetRenderMode(mode);
        m_Renderer->Render(0, m_Channels);
    }
    EXPECT_TRUE(Chunks().empty()) << "unknown modes";
    m_Manager->SetCurrentCamera(nullptr);
    m_Renderer->SetRenderMode(0);
    m_Renderer->Render(0, m_Channels);
    EXPECT_TRUE(Chunks().empty()) << "no camera";
}

TEST_F(ParticleRendererTest, EveryModeDrawsThroughTheQuadStream)
{
    for (int i = 0; i < 4; ++i) {
        // Four particles at z 10 to 13, all moving up, so every mode, the stretched ones included,
        // has a velocity to work with.
        m_Emitter->EmitParticle(Vector3f(static_cast<float>(i), 0, 10 + static_cast<float>(i)), Vector3f(0, 1, 0), 0.5f,
            1.0f, ColorRGBA32(255, 255, 255, 255), 10.0f * static_cast<float>(i), 0);
    }
    // The device gets the camera's own view, so the sorted mode measures depth from this camera.
    m_Device->SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        m_Device->GetLog().clear();
        m_Renderer->SetRenderMode(mode);
        m_Renderer->Render(0, m_Channels);
        // Four quads in every mode give 16 vertices and 8 triangles in a single chunk.
        EXPECT_THAT(Chunks(), ElementsAre("DrawChunk(mask=15, vertices=16, indices=0, primitive=2, triangles=8)"));
    }
    // The sorted mode left the emitter's own array back to front (the
    // camera looks along +z: the farthest has the largest z).
    m_Renderer->SetRenderMode(2);
    m_Renderer->Render(0, m_Channels);
    EXPECT_EQ(m_Emitter->GetParticles().front().position.z, 13.0f);
}

TEST_F(ParticleRendererTest, TheRendererIsInTheSceneOnlyWhileItHasParticles)
{
    // With emission off and no particles, the update leaves the renderer out of the scene.
    m_Emitter->SetEmit(false);
    m_Emitter->Update(1.0f / 30.0f);
    UpdateQueuedRenderers();
    EXPECT_FALSE(m_Renderer->IsInScene());
    m_Emitter->EmitParticle(Vector3f(1, 2, 3), Vector3f(0, 0, 0), 0.5f, 1.0f, ColorRGBA32(255, 255, 255, 255), 0, 0);
    m_Emitter->Update(1.0f / 30.0f);
    EXPECT_TRUE(m_Renderer->IsQueuedForUpdate()) << "the emitter queues its renderer";
    // Flushing the queue is the step that puts the queued renderer into the scene.
    UpdateQueuedRenderers();
    EXPECT_TRUE(m_Renderer->IsInScene());
    AABB bounds;
    m_Renderer->GetWorldAABB(bounds);
    // One particle at (1, 2, 3) padded by maxSize with growth (0.1 + 1) x 0.70710677.
    EXPECT_NEAR(bounds.m_Center.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.x, 1.1f * 0.70710677f, 1e-4f);
    // Clearing the particles and updating queues the renderer again, and the flush takes it out of
    // the scene.
    m_Emitter->ClearParticles();
    m_Emitter->Update(1.0f / 30.0f);
    UpdateQueuedRenderers();
    EXPECT_FALSE(m_Renderer->IsInScene());
}

TEST_F(ParticleRendererTest, LocalSpaceBoundsFollowTheTransform)
{
    // In local space the particle positions are relative to the system's transform at (0, 0, 10).
    m_Emitter->SetUseWorldSpace(false);
    m_Emitter->SetEmit(false);
    m_Emitter->EmitParticle(Vector3f(1, 0, 0), Vector3f(0, 0, 0), 0.5f, 1.0f, ColorRGBA32(255, 255, 255, 255), 0, 0);
    // The growth padding is set to zero so the bounds centre and size come from the particle
    // alone.
    m_Emitter->GetInfo().maxParticleSizeWithGrowth = 0.0f;
    AABB world, local;
    m_Renderer->GetWorldAABB(world);
    m_Renderer->GetLocalAABB(local);
    EXPECT_NEAR(local.m_Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.m_Center.x, 1.0f, 1e-5f);
    // The world centre is the local centre (1, 0, 0) moved by the transform's z of 10.
    EXPECT_NEAR(world.m_Center.z, 10.0f, 1e-5f) << "moved with the emitter";
}

TEST_F(ParticleRendererTest, StretchedBoundsReachTheTails)
{
    m_Renderer->SetRenderMode(3);
    m_Emitter->SetEmit(false);
    m_Emitter->EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 1.0f, 1.0f, ColorRGBA32(255, 255, 255, 255), 0, 0);
    // With no padding the bounds are just the quad's extent, so they run from the tail at y = -2
    // up to the particle at y = 0.
    m_Emitter->GetInfo().maxParticleSizeWithGrowth = 0.0f;
    AABB bounds;
    m_Renderer->GetWorldAABB(bounds);
    // Tail: (0, 4, 0) x (0 + 2 x 1 / 4) behind the particle.
    EXPECT_NEAR(bounds.GetMin().y, -2.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().y, 0.0f, 1e-5f);
}

TEST_F(ParticleRendererTest, ConsistencyKeepsSettingsInRange)
{
    // All four settings are out of range; CheckConsistency clamps the size and cycles to 0 and the
    // tile counts to 1.
    m_Renderer->SetMaxParticleSize(-1.0f);
    m_Renderer->GetUVAnimation().xTile = 0;
    m_Renderer->GetUVAnimation().yTile = -4;
    m_Renderer->GetUVAnimation().cycles = -2.0f;
    m_Renderer->CheckConsistency();
    EXPECT_EQ(m_Renderer->GetMaxParticleSize(), 0.0f);
    EXPECT_EQ(m_Renderer->GetUVAnimation().xTile, 1);
    EXPECT_EQ(m_Renderer->GetUVAnimation().yTile, 1);
    EXPECT_EQ(m_Renderer->GetUVAnimation().cycles, 0.0f);
}

} // namespace
} // namespace Velto
