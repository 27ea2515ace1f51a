// Strided vertex transforms: the SSE2 kernel against the portable loop on
// 10,000 vertices of position and normal at a stride of 32 bytes. Dynamic
// batching: 300 cube draws of one pass batched into dynamic chunks, against a
// floor that only copies the same vertex and index bytes.
#include "Runtime/Filters/Mesh/DynamicBatcher.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/Quaternion.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Velto;

namespace {

constexpr uint32_t kVertexCount = 10000;
constexpr uint32_t kStride = 32;
constexpr int kCubeCount = 300;

struct StridedData {
    std::vector<uint8_t> source = std::vector<uint8_t>(kVertexCount * kStride);
    std::vector<uint8_t> out = std::vector<uint8_t>(kVertexCount * 24);
    Matrix4x4f matrix;
    StridedData()
    {
        for (size_t i = 0; i + 4 <= source.size(); i += 4) {
            const float value = static_cast<float>(i % 101) * 0.01f;
            std::memcpy(&source[i], &value, 4);
        }
        matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(1, 2, 1));
    }
};

using StridedFunction = void (*)(const void*, const void*, const void*, const void*, const void*, const void*, void*,
    const Matrix4x4f&, uint32_t, uint32_t);

template<StridedFunction kTransform>
void BM_StridedTransform(benchmark::State& state)
{
    StridedData d;
    for (auto _ : state) {
        kTransform(d.source.data(), d.source.data() + 12, nullptr, nullptr, nullptr, nullptr, d.out.data(), d.matrix,
            kVertexCount, kStride);
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
// The portable loop (the reference) and the SSE2 kernel.
BENCHMARK(BM_StridedTransform<&TransformVerticesStridedGeneric>)->Name("BM_StridedTransformScalar");
BENCHMARK(BM_StridedTransform<&TransformVerticesStrided>)->Name("BM_StridedTransformSSE2");

// ---- Dynamic batching ----

// A dynamic stream whose draws cost nothing.
class NullDynamicVBO final : public DynamicVBO {
public:
    void DrawChunk(const ChannelAssigns&, uint32_t) override {}
};

// A vertex buffer that keeps nothing and draws nothing: the meshes are
// drawable, so the batch draw merges them.
class NullVBO final : public VBO {
public:
    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const VertexBufferData&) override {}
    void DrawVBO(const ChannelAssigns&, uint32_t, uint32_t, int, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void DrawCustomIndexed(const ChannelAssigns&, const void*, uint32_t, int, uint32_t, uint32_t, uint32_t,
        uint32_t) override
    {
    }
    bool MapVertexStream(VertexBufferData&) override { return false; }
    void UnmapVertexStream() override {}
    bool IsVertexBufferLost() const override { return false; }
    int MapVertexStreamForRead(VertexBufferData&) override { return 0; }
    bool GetKeptData(VertexBufferData&) const override { return false; }
    int GetMemorySize() const override { return 0; }
};

// A device that answers the batcher's questions at no cost: no texture
// coordinates generated from positions or normals, matrices only stored,
// vertex buffers that cost nothing.
class BatchDevice final : public RecordingGfxDevice {
public:
    BatchDevice() : RecordingGfxDevice(kGfxRendererOpenGLES20) { SetRecording(false); }
    DynamicVBO* GetDynamicVBO() override { return &m_Stream; }
    VBO* CreateVBO() override { return m_VBOs.emplace_back(std::make_unique<NullVBO>()).get(); }
    bool QueryDeviceFlag88() const override { return false; }
    bool QueryDeviceFlag89() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }

private:
    NullDynamicVBO m_Stream;
    Matrix4x4f m_World;
    std::vector<std::unique_ptr<NullVBO>> m_VBOs;
};

class CubeRenderer final : public BatchableRenderer {
public:
    explicit CubeRenderer(Mesh* mesh) : m_Mesh(mesh) {}
    int GetBatchableKind() const override { return kMeshRendererKind; }
    Mesh* GetBatchMesh() const override { return m_Mesh; }
    int GetStaticBatchMeshID() const override { return 0; }
    void RenderSubMesh(int, const ChannelAssigns&) override {}

private:
    Mesh* m_Mesh;
};

// A cube of 24 vertices and 36 indices with normals and uv.
Mesh* MakeCube()
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv;
    std::vector<int32_t> indices;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int face = 0; face < 6; ++face) {
        const Vector3f n = axes[face % 3] * (face < 3 ? 1.0f : -1.0f);
        const Vector3f u = axes[(face + 1) % 3], v = axes[(face + 2) % 3];
        const int32_t base = static_cast<int32_t>(positions.size());
        for (int corner = 0; corner < 4; ++corner) {
            const float su = (corner & 1) ? 0.5f : -0.5f, sv = (corner & 2) ? 0.5f : -0.5f;
            positions.push_back(n * 0.5f + u * su + v * sv);
            normals.push_back(n);
            uv.emplace_back(su + 0.5f, sv + 0.5f);
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    mesh->SetVertices(positions.data(), 24);
    mesh->SetNormals(normals.data(), 24);
    mesh->SetUv(uv.data(), 24);
    mesh->SetTrianglesOrStrip(indices.data(), 36, 0, false);
    return mesh;
}

struct BatchScene {
    Mesh* cube;
    std::vector<CubeRenderer> renderers;
    std::vector<Matrix4x4f> matrices;
    ChannelAssigns pass;
    BatchScene()
    {
        Testing::InitializeObjectModelForTests();
        SetGfxDevice(std::make_unique<BatchDevice>());
        cube = MakeCube();
        renderers.assign(kCubeCount, CubeRenderer(cube));
        for (int i = 0; i < kCubeCount; ++i)
            matrices.push_back(Matrix4x4f().SetTranslate(Vector3f(static_cast<float>(i % 20), 0, static_cast<float>(i / 20))));
        pass.Bind(kVertexChannelPosition, kVertexTargetPosition);
        pass.Bind(kVertexChannelNormal, kVertexTargetNormal);
        pass.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    }
    ~BatchScene()
    {
        DeleteObjectInstance(cube);
        DestroyGfxDevice();
    }
};

void BM_DynamicBatch300Cubes(benchmark::State& state)
{
    BatchScene scene;
    DynamicBatcher batcher;
    for (auto _ : state) {
        for (int i = 0; i < kCubeCount; ++i)
            batcher.Add(scene.renderers[static_cast<size_t>(i)], 0, &scene.pass, scene.matrices[static_cast<size_t>(i)], 1);
        batcher.Flush();
    }
    state.SetItemsProcessed(state.iterations() * kCubeCount);
}
BENCHMARK(BM_DynamicBatch300Cubes);

// The floor: the same vertex bytes (position, normal, uv) and indices copied.
void BM_RawCopy300Cubes(benchmark::State& state)
{
    const size_t vertexBytes = 24 * 32, indexBytes = 36 * 2;
    std::vector<uint8_t> source(vertexBytes + indexBytes, 1);
    std::vector<uint8_t> destination(kCubeCount * (vertexBytes + indexBytes));
    for (auto _ : state) {
        uint8_t* out = destination.data();
        for (int i = 0; i < kCubeCount; ++i) {
            std::memcpy(out, source.data(), vertexBytes + indexBytes);
            out += vertexBytes + indexBytes;
        }
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(state.iterations() * kCubeCount);
}
BENCHMARK(BM_RawCopy300Cubes);

// The floor of the work itself: what a minimal batching loop must do for the
// same cubes, written plainly: each vertex's position and normal by the cube's
// matrix and its uv into an interleaved record, the indices moved by the
// cube's first vertex.
void BM_RawTransform300Cubes(benchmark::State& state)
{
    BatchScene scene;
    const std::vector<Vector3f>& positions = scene.cube->GetVertices();
    const std::vector<Vector3f>& normals = scene.cube->GetNormals();
    const std::vector<Vector2f>& uv = scene.cube->GetUv();
    std::vector<uint16_t> indices(36);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(scene.cube->GetIndex(i));
    const size_t vertexCount = positions.size();
    std::vector<uint8_t> vertices(kCubeCount * vertexCount * 32);
    std::vector<uint16_t> batchIndices(kCubeCount * indices.size());
    for (auto _ : state) {
        uint8_t* out = vertices.data();
        uint16_t* indexOut = batchIndices.data();
        for (int c = 0; c < kCubeCount; ++c) {
            const Matrix4x4f& matrix = scene.matrices[static_cast<size_t>(c)];
            for (size_t v = 0; v < vertexCount; ++v, out += 32) {
                const Vector3f p = matrix.MultiplyPoint3(positions[v]);
                const Vector3f n = matrix.MultiplyVector3(normals[v]);
                std::memcpy(out, &p, 12);
                std::memcpy(out + 12, &n, 12);
                std::memcpy(out + 24, &uv[v], 8);
            }
            const uint16_t base = static_cast<uint16_t>(c * vertexCount);
            for (const uint16_t index : indices)
                *indexOut++ = static_cast<uint16_t>(index + base);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(batchIndices.data());
    }
    state.SetItemsProcessed(state.iterations() * kCubeCount);
}
BENCHMARK(BM_RawTransform300Cubes);

} // namespace
