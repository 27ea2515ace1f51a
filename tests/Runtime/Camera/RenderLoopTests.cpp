// The render queue: render objects and their queue split, the sort orders in
// recorded draw order, and the replacement loop.
#include "CameraRenderTestSupport.h"

#include "External/shadertext/Library/texenv.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace Velto {
namespace {

using Testing::CameraRenderTest;
using Testing::ScopedObject;
using Testing::QueueShader;
using Testing::TestRenderer;
using Draws = std::vector<std::string>;

// BuildFor rebuilds the render objects from a fresh cull on every call, so a test may change the
// camera and build again, as the orthographic case does.
class RenderLoopTests : public CameraRenderTest {
protected:
    // Culls for the camera and builds its render objects.
    RenderLoop& BuildFor(Camera& camera)
    {
        // Renderers join the scene through the queue flush, so it must run before the cull or new
        // renderers would not be visible.
        UpdateQueuedRenderers();
        camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
        RenderLoop& loop = camera.GetRenderLoop();
        loop.Prepare(camera, false);
        loop.BuildRenderObjects(camera.GetVisibleNodes());
        return loop;
    }
};

// A lightmapped renderer's index binds its lightmaps to the built-in names
// ("velto_Lightmap", and "velto_LightmapInd" or black without an indirect
// lightmap) and turns LIGHTMAP_ON on; any other index turns LIGHTMAP_OFF on
// and leaves the bindings as they were.
TEST_F(RenderLoopTests, SetupLightmapsBindsTheIndexsLightmaps)
{
    // The built-in textures must exist before the black texture's ID is read.
    CreateBuiltinTextures();
    ScopedObject<Texture2D> lightmap = ScopedObject<Texture2D>::Create();
    ScopedObject<Texture2D> indirect = ScopedObject<Texture2D>::Create();
    ScopedObject<LightmapSettings> settings = ScopedObject<LightmapSettings>::Create();
    // Entry 0 has both lightmaps, entry 1 has no indirect one and entry 2 has no main one; indices
    // 3 and 255 fall outside the list.
    settings->SetLightmaps({{lightmap.Get(), indirect.Get()}, {lightmap.Get(), nullptr}, {nullptr, indirect.Get()}});
    const int black = GetBuiltinBlackTextureID();
    struct Case {
        const char* name;
        int index;
        bool fixedFunction;
        bool lightmapped;
        int boundLightmap;
        int boundIndirect;
    };
    const Case cases[] = {
        {"both lightmaps", 0, false, true, lightmap->GetTextureID(), indirect->GetTextureID()},
        {"no indirect lightmap", 1, true, true, lightmap->GetTextureID(), black},
        {"no lightmap", 2, false, false, black, black},
        {"past the list", 3, false, false, black, black},
        {"none", 255, true, false, black, black},
    };
    const int on = GetShaderKeyword("LIGHTMAP_ON");
    const int off = GetShaderKeyword("LIGHTMAP_OFF");
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    const Vector4f st(2.0f, 3.0f, 0.25f, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the unlit bindings.
        for (int index : {kShaderTexVeltoLightmap, kShaderTexVeltoLightmapInd})
            ShaderText::GetBuiltinTexEnv(params, index).SetTextureRaw(black, kTexDim2D, nullptr, nullptr);
        params.SetVectorParam(kShaderVecLightmapST, Vector4f(0, 0, 0, 0));
        params.SetMatrixParam(kShaderMatLightmapMatrix, Matrix4x4f::identity);
        EXPECT_EQ(SetupLightmaps(settings.Get(), c.index, st, c.fixedFunction), c.lightmapped);
        // Each keyword is a bit in g_ShaderKeywords, and exactly one of ON and OFF must be set.
        EXPECT_EQ((g_ShaderKeywords >> on) & 1u, c.lightmapped ? 1u : 0u);
        EXPECT_EQ((g_ShaderKeywords >> off) & 1u, c.lightmapped ? 0u : 1u);
        EXPECT_EQ(ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmap).GetBoundTextureID(), c.boundLightmap);
        EXPECT_EQ(ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmapInd).GetBoundTextureID(), c.boundIndirect);
        EXPECT_EQ(params.GetVectorParam(kShaderVecLightmapST), c.lightmapped ? st : Vector4f(0, 0, 0, 0));
        const Matrix4x4f& matrix = params.GetMatrixParam(kShaderMatLightmapMatrix);
        // Only a lightmapped fixed-function setup writes the scale-offset into the matrix: scale
        // (2, 3) on the diagonal and offset (0.25, 0.5) in the last column; every other case
        // leaves the identity.
        const bool scaled = c.lightmapped && c.fixedFunction;
        EXPECT_EQ(matrix.Get(0, 0), scaled ? 2.0f : 1.0f);
        EXPECT_EQ(matrix.Get(1, 1), scaled ? 3.0f : 1.0f);
        EXPECT_EQ(matrix.Get(0, 3), scaled ? 0.25f : 0.0f);
        EXPECT_EQ(matrix.Get(1, 3), scaled ? 0.5f : 0.0f);
    }
}

TEST_F(RenderLoopTests, QueuesSplitAt2500)
{
    struct Case {
        const char* queue;
        bool opaque;
    };
    // Geometry+500 is 2500 and stays opaque, while 2501 is transparent; Background falls below the
    // split and Overlay above it.
    const Case cases[] = {{"Geometry+500", true}, {"Geometry+501", false}, {"Background", true}, {"Overlay", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        Material& material = NewMaterial(QueueShader("Q", c.queue));
        TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 5), {&material});
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        RenderLoop& loop = BuildFor(camera);
        EXPECT_EQ(loop.GetOpaqueObjects().size(), c.opaque ? 1u : 0u);
        EXPECT_EQ(loop.GetTransparentObjects().size(), c.opaque ? 0u : 1u);
        // Each iteration disables its renderer and camera, so the next case's new camera sees only
        // its own renderer.
        renderer.SetEnabled(false);
        camera.SetEnabled(false);
    }
}

TEST_F(RenderLoopTests, QueuesBeyondSixteenBitsAreClamped)
{
    struct Case {
        int queue;
        int16_t expected;
        bool opaque;
    };
    // Custom queues above 32767 are clamped to the 16-bit maximum and land among the transparent
    // objects, while 2500 stays opaque.
    const Case cases[] = {{45000, 32767, false}, {32768, 32767, false}, {32767, 32767, false}, {2500, 2500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        Material& material = NewMaterial(QueueShader("Q", "Geometry"));
        material.SetCustomRenderQueue(c.queue);
        TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 5), {&material});
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        RenderLoop& loop = BuildFor(camera);
        const std::vector<RenderObject>& group = c.opaque ? loop.GetOpaqueObjects() : loop.GetTransparentObjects();
        ASSERT_EQ(group.size(), 1u);
        EXPECT_EQ(group[0].queue, c.expected);
        renderer.SetEnabled(false);
        camera.SetEnabled(false);
    }
}

TEST_F(RenderLoopTests, SortKeysOfPerspectiveAndOrthographicCameras)
{
    Material& material = NewMaterial(QueueShader("Q", "Geometry"));
    NewDrawnRenderer("r", Vector3f(3, 0, 4), {&material});
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    const RenderObject perspective = BuildFor(camera).GetOpaqueObjects().at(0);
    // A perspective camera keys on the negated squared distance, -(3² + 4²) = -25; an orthographic
    // one keys on the negated depth, -4; the view depth is 4 in both.
    EXPECT_FLOAT_EQ(perspective.sortDistance, -25.0f);
    EXPECT_FLOAT_EQ(perspective.viewDepth, 4.0f);
    camera.SetOrthographic(true);
    const RenderObject orthographic = BuildFor(camera).GetOpaqueObjects().at(0);
    EXPECT_FLOAT_EQ(orthographic.sortDistance, -4.0f);
    EXPECT_FLOAT_EQ(orthographic.viewDepth, 4.0f);
}

TEST_F(RenderLoopTests, ThreeSlotsOfOneMaterialDrawInSlotOrder)
{
    Material& material = NewMaterial(QueueShader("Q", "Geometry"));
    TestRenderer& renderer = NewDrawnRenderer("r", Vector3f(0, 0, 5), {&material, &material, &material});
    // The draw labels carry each slot's subset index, so "r:2", "r:0", "r:1" is slots 0, 1 and 2
    // in turn.
    renderer.SetSubsetIndices({2, 0, 1});
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    EXPECT_EQ(m_Draws, (Draws{"r:2", "r:0", "r:1"}));
}

TEST_F(RenderLoopTests, TransparentObjectsDrawFartherFirstWhateverTheirMaterials)
{
    Material& a = NewMaterial(QueueShader("A", "Transparent"));
    Material& b = NewMaterial(QueueShader("B", "Transparent"));
    NewDrawnRenderer("near-a", Vector3f(0, 0, 5), {&a});
    NewDrawnRenderer("far-b", Vector3f(0, 0, 20), {&b});
    NewDrawnRenderer("middle-a", Vector3f(0, 0, 10), {&a});
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    // Transparent objects go by distance alone: 20, then 10, then 5, even though "far-b" uses the
    // other material.
    EXPECT_EQ(m_Draws, (Draws{"far-b:0", "middle-a:0", "near-a:0"}));
}

TEST_F(RenderLoopTests, OpaqueObjectsGroupByMaterialNearerFirst)
{
    Material& a = NewMaterial(QueueShader("A", "Geometry"));
    Material& b = NewMaterial(QueueShader("B", "Geometry"));
    NewDrawnRenderer("far-a", Vector3f(0, 0, 20), {&a});
    NewDrawnRenderer("near-b", Vector3f(0, 0, 5), {&b});
    NewDrawnRenderer("near-a", Vector3f(0, 0, 6), {&a});
    NewDrawnRenderer("far-b", Vector3f(0, 0, 30), {&b});
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    // Materials by instance ID; nearer first within one.
    const bool aFirst = a.GetInstanceID() < b.GetInstanceID();
    const Draws groupA{"near-a:0", "far-a:0"};
    const Draws groupB{"near-b:0", "far-b:0"};
    Draws expected = aFirst ? groupA : groupB;
    const Draws& second = aFirst ? groupB : groupA;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(m_Draws, expected);
}

TEST_F(RenderLoopTests, QueuesDrawInOrderOpaqueBeforeTransparent)
{
    Material& overlay = NewMaterial(QueueShader("O", "Overlay"));
    Material& transparent = NewMaterial(QueueShader("T", "Transparent"));
    Material& geometry = NewMaterial(QueueShader("G", "Geometry"));
    Material& background = NewMaterial(QueueShader("B", "Background"));
    NewDrawnRenderer("overlay", Vector3f(0, 0, 5), {&overlay});
    NewDrawnRenderer("transparent", Vector3f(0, 0, 5), {&transparent});
    NewDrawnRenderer("geometry", Vector3f(0, 0, 5), {&geometry});
    NewDrawnRenderer("background", Vector3f(0, 0, 5), {&background});
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    // All four sit at the same distance, so queue order alone decides: Background, Geometry,
    // Transparent, Overlay.
    EXPECT_EQ(m_Draws, (Draws{"background:0", "geometry:0", "transparent:0", "overlay:0"}));
}

TEST_F(RenderLoopTests, EveryAcceptedPassDrawsOnce)
{
    Material& twoPass = NewMaterial("Shader \"Two\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } "
                                    "Pass { } } }");
    // Of the three passes, the two without a LightMode tag each give one draw.
    NewDrawnRenderer("r", Vector3f(0, 0, 5), {&twoPass});
    NewCamera(Vector3f(0, 0, 0));
    RenderFrame();
    // The shadow-caster pass is not part of a camera's picture.
    EXPECT_EQ(m_Draws, (Draws{"r:0", "r:0"}));
}

TEST_F(RenderLoopTests, OpaqueOrderComparesTheKeysInTurn)
{
    Material& m = NewMaterial(QueueShader("Q", "Geometry"));
    // The lambda fills material, queue, material slot, batch key and sort distance, and leaves the
    // remaining fields empty.
    const auto object = [&](int16_t queue, int32_t batch, int32_t index, float distance) {
        return RenderObject{&m, queue, 0, index, batch, distance, 0.0f, nullptr, nullptr};
    };
    const std::vector<RenderObject> objects = {
        object(2000, 0, 0, -9.0f), object(1000, 0, 0, -1.0f), object(2000, 5, 0, -1.0f),
        object(2000, 0, 1, -1.0f), object(2000, 0, 0, -1.0f),
    };
    std::vector<RenderPassEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back({i, kForwardFirstPassBit});
    // The second pass lacks the first-pass bit, so it sorts after every first pass in its queue,
    // whatever its other keys.
    entries.push_back({4, 1u});   // a second pass of object 4
    SortOpaqueEntries(objects, kForwardFirstPassBit, entries);
    std::vector<int> order;
    for (const RenderPassEntry& e : entries)
        order.push_back(e.objectIndex);
    // Queue; first passes; batch key 0 before 5; slot 0 before 1; nearer first.
    EXPECT_EQ(order, (std::vector<int>{1, 4, 0, 3, 2, 4}));
}

// The sort orders written out key by key: the reference the packed sort
// records must agree with.
bool ComesFirstInList(const RenderPassEntry& a, const RenderPassEntry& b)
{
    if (a.objectIndex != b.objectIndex)
        return a.objectIndex < b.objectIndex;
    // Masking drops the flag bits, so only the pass indices are compared.
    return (a.passKey & kPassKeyIndexMask) < (b.passKey & kPassKeyIndexMask);
}

// -1, 0 or 1 over first pass, batch key, slot (batch key 0 only), material
// ID and pass index.
int CompareMaterialKeys(const RenderObject& a, const RenderPassEntry& ea, const RenderObject& b,
                        const RenderPassEntry& eb, uint32_t firstBit)
{
    const auto compare = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // The comparison is on "first-pass bit missing", where false is below true, so first passes
    // come first.
    if (int c = compare((ea.passKey & firstBit) == 0, (eb.passKey & firstBit) == 0))
        return c;
    if (int c = compare(a.staticBatchKey, b.staticBatchKey))
        return c;
    // The slot only counts for unbatched objects; with a batch key the compare goes straight on to
    // the material.
    if (a.staticBatchKey == 0) {
        if (int c = compare(a.materialIndex, b.materialIndex))
            return c;
    }
    if (int c = compare(a.material->GetInstanceID(), b.material->GetInstanceID()))
        return c;
    return compare(ea.passKey & kPassKeyIndexMask, eb.passKey & kPassKeyIndexMask);
}

void ReferenceSort(const std::vector<RenderObject>& objects, uint32_t firstBit, bool transparent,
                   std::vector<RenderPassEntry>& entries)
{
    // The stable sort, plus the list-order tie break, gives one exact expected order for any
    // input.
    std::stable_sort(entries.begin(), entries.end(), [&](const RenderPassEntry& ea, const RenderPassEntry& eb) {
        const RenderObject& a = objects[static_cast<size_t>(ea.objectIndex)];
        const RenderObject& b = objects[static_cast<size_t>(eb.objectIndex)];
        if (a.queue != b.queue)
            return a.queue < b.queue;
        // Transparent objects compare distance right after queue, in ascending order, so the most
        // negative key, the farthest object, comes first.
        if (transparent && a.sortDistance != b.sortDistance)
            return a.sortDistance < b.sortDistance;
        if (int c = CompareMaterialKeys(a, ea, b, eb, firstBit))
            return c < 0;
        // Opaque objects compare distance only after the material keys, in descending order, so
        // nearer objects come first within one material.
        if (!transparent && a.sortDistance != b.sortDistance)
            return a.sortDistance > b.sortDistance;
        return ComesFirstInList(ea, eb);
    });
}

// Random render objects (few queues, materials and distances, so that keys
// tie often) through both sort orders, in the packed common case and in the
// cases that need the wide records.
TEST_F(RenderLoopTests, SortOrdersAgreeWithTheKeyByKeyReference)
{
    struct Case {
        const char* name;
        bool staticBatches;   // some objects carry batch keys
        int slotLimit;        // material slots 0 .. limit - 1
        bool shuffled;        // entries not given in list order
        int objectCount;
    };
    const Case cases[] = {
        {"common case", false, 4, false, 300},
        {"static batches", true, 4, false, 300},
        {"material slots beyond 255", false, 400, false, 300},
        {"entries out of list order", false, 4, true, 300},
        {"one object", false, 1, false, 1},
        {"no objects", false, 1, false, 0},
    };
    Material* materials[3] = {&NewMaterial(QueueShader("A", "Geometry")), &NewMaterial(QueueShader("B", "Geometry")),
                              &NewMaterial(QueueShader("C", "Geometry"))};
    // 0.0 and -0.0 compare equal and -1.0 appears twice, so distance ties are common; the queues
    // include both a negative value and the 16-bit maximum.
    const float distances[] = {-4.0f, -1.0f, 0.0f, -0.0f, 2.5f, -1.0f};
    const int16_t queues[] = {2000, 2000, 2450, 3000, -5, 32767};
    // A fixed seed makes the generated objects the same on every run.
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RenderObject> objects;
        std::vector<RenderPassEntry> entries;
        for (int i = 0; i < c.objectCount; ++i) {
            // A braced initializer evaluates its elements left to right, so the random draws
            // happen in a fixed order; the batch key draws a value only when static batches are
            // on, giving -1, 0 or 1 for about half the objects.
            RenderObject object{materials[random() % 3],
                                queues[random() % 6],
                                0,
                                static_cast<int32_t>(random() % static_cast<uint32_t>(c.slotLimit)),
                                c.staticBatches && random() % 2 == 0 ? static_cast<int32_t>(random() % 3) - 1 : 0,
                                distances[random() % 6],
                                0.0f,
                                nullptr,
                                nullptr};
            objects.push_back(object);
            // Each object gets one to three passes, and only pass 0 carries the first-pass bit.
            const int passes = 1 + static_cast<int>(random() % 3);
            for (int p = 0; p < passes; ++p)
                entries.push_back({i, static_cast<uint32_t>(p) | (p == 0 ? kForwardFirstPassBit : 0u)});
        }
        // After shuffling, the entries no longer arrive grouped by object, so the result must not
        // depend on the input order.
        if (c.shuffled)
            std::shuffle(entries.begin(), entries.end(), random);
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(transparent ? "transparent" : "opaque");
            // Both sorts start from the same copy of the entries, so any difference comes from the
            // sort itself.
            std::vector<RenderPassEntry> sorted = entries;
            std::vector<RenderPassEntry> expected = entries;
            if (transparent)
                SortTransparentEntries(objects, kForwardFirstPassBit, sorted);
            else
                SortOpaqueEntries(objects, kForwardFirstPassBit, sorted);
            ReferenceSort(objects, kForwardFirstPassBit, transparent, expected);
            ASSERT_EQ(sorted.size(), expected.size());
            for (size_t i = 0; i < sorted.size(); ++i) {
                // ASSERT stops at the first differing entry, so one mismatch does not flood the
                // log.
                ASSERT_EQ(sorted[i].objectIndex, expected[i].objectIndex) << "entry " << i;
                ASSERT_EQ(sorted[i].passKey, expected[i].passKey) << "entry " << i;
            }
        }
    }
}

TEST_F(RenderLoopTests, ReplacementDrawsByTagAndSkipsUnmatched)
{
    Material& opaque = NewMaterial("Shader \"O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
    Material& cutout = NewMaterial("Shader \"C\" { SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { } } }");
    Material& untagged = NewMaterial(QueueShader("U", "Geometry"));
    NewDrawnRenderer("opaque", Vector3f(0, 0, 5), {&opaque});
    NewDrawnRenderer("cutout", Vector3f(0, 0, 6), {&cutout});
    NewDrawnRenderer("untagged", Vector3f(0, 0, 7), {&untagged});
    Shader& replacement = NewShader("Shader \"R\" { SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { } Pass { } } "
                                    "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    // The camera is culled and rendered by hand so that the replacement shader and tag can be
    // passed to Render.
    UpdateQueuedRenderers();
    camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
    camera.Render(kRenderFlagSetRenderTarget, &replacement, "RenderType");
    // Subshader 0 (two passes) before subshader 1; no entry for the untagged one.
    EXPECT_EQ(m_Draws, (Draws{"cutout:0", "cutout:0", "opaque:0"}));
    m_Draws.clear();
    // An empty tag draws every renderer with the replacement's first subshader, which has two
    // passes.
    camera.Render(kRenderFlagSetRenderTarget, &replacement, std::string());
    // Without a tag every renderer draws with the first subshader, nearer first.
    EXPECT_EQ(m_Draws, (Draws{"opaque:0", "opaque:0", "cutout:0", "cutout:0", "untagged:0", "untagged:0"}));
}

} // namespace
} // namespace Velto
