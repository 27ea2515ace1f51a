#include "Runtime/Filters/Mesh/DynamicBatcher.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

#include <bit>
#include <cstring>

namespace Velto {

namespace {

// Byte offset of the channel inside a vertex of the masked channels.
int ChannelOffset(uint32_t mask, int channel)
{
    int offset = 0;
    for (int c = 0; c < channel; ++c) {
        if (mask & (1u << c))
            offset += GetVertexChannelSize(c);
    }
    return offset;
}

const SubMesh* GetDrawSubMesh(const BatchedDraw& draw)
{
    const Mesh* mesh = draw.renderer->GetBatchMesh();
    if (mesh == nullptr || draw.subMeshIndex < 0 || draw.subMeshIndex >= mesh->GetSubMeshCount())
        return nullptr;
    return &mesh->GetSubMesh(draw.subMeshIndex);
}

template<class T>
void CopyChannel(uint8_t* out, int stride, const T* source, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out + static_cast<size_t>(i) * stride, source + i, sizeof(T));
}

} // namespace

// ---- Queue ----

void DynamicBatcher::Add(BatchableRenderer& renderer, int subMeshIndex, const ChannelAssigns* pass,
    const Matrix4x4f& matrix, int transformType)
{
    if (pass != m_Pass)
        Flush();
    m_Pass = pass;
    BatchedDraw draw {matrix, &renderer, subMeshIndex, transformType};
    GfxDevice& device = GetGfxDevice();
    if (device.QueryDeviceFlag88() || device.QueryDeviceFlag89() ||
        renderer.GetBatchableKind() != BatchableRenderer::kMeshRendererKind) {
        DrawDirect(draw);
        return;
    }
    m_Draws.push_back(draw);
}

void DynamicBatcher::Flush()
{
    if (m_Draws.size() == 1)
        DrawDirect(m_Draws[0]);
    else if (m_Draws.size() > 1)
        RenderBatch();
    m_Draws.clear();
    m_Pass = nullptr;
}

void DynamicBatcher::DrawDirect(const BatchedDraw& draw)
{
    if (m_Pass == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(draw.matrix);
    // Scaled normals: 2 uniform scale rescales them, 4 non-uniform normalises them, 8 mirrors.
    device.SetNormalizationMode(draw.transformType & 6, (draw.transformType & 8) != 0);
    draw.renderer->RenderSubMesh(draw.subMeshIndex, *m_Pass);
}

// ---- Batch draw ----

uint32_t DynamicBatcher::CountAppendedIndices(const SubMesh& subMesh, uint32_t existingIndices)
{
    if (!subMesh.isTriStrip)
        return subMesh.indexCount;
    uint32_t count = subMesh.indexCount + (subMesh.indexCount & 1u);
    if (existingIndices != 0)
        count += 2;
    return count;
}

void DynamicBatcher::RenderBatch()
{
    const uint32_t channels = m_Pass->GetUsedChannelMask() & kVertexChannelMaskAll;
    const int stride = GetVertexStride(channels);
    const int channelCount = std::popcount(channels);
    size_t begin = 0;
    uint32_t vertexCount = 0, indexCount = 0;
    bool strips = false;
    int transformType = 0;
    for (size_t i = 0; i < m_Draws.size(); ++i) {
        const BatchedDraw& draw = m_Draws[i];
        const SubMesh* subMesh = GetDrawSubMesh(draw);
        const bool fits = subMesh != nullptr && static_cast<int>(subMesh->vertexCount) * channelCount <= kMaxBatchVertexComponents;
        const bool joins = fits && begin < i && (subMesh->isTriStrip != 0) == strips && draw.transformType == transformType &&
                           indexCount + CountAppendedIndices(*subMesh, indexCount) <= kMaxBatchIndices &&
                           static_cast<uint64_t>(vertexCount + subMesh->vertexCount) * stride <= kBatchVertexBytes;
        if (joins) {
            indexCount += CountAppendedIndices(*subMesh, indexCount);
            vertexCount += subMesh->vertexCount;
            continue;
        }
        DrawBatchRange(begin, i, vertexCount, indexCount, strips);
        begin = i;
        if (!fits) {
            // Too big (or nothing) to merge: drawn on its own.
            DrawDirect(draw);
            begin = i + 1;
            vertexCount = indexCount = 0;
            continue;
        }
        strips = subMesh->isTriStrip != 0;
        transformType = draw.transformType;
        indexCount = CountAppendedIndices(*subMesh, 0);
        vertexCount = subMesh->vertexCount;
    }
    DrawBatchRange(begin, m_Draws.size(), vertexCount, indexCount, strips);
}

void DynamicBatcher::DrawBatchRange(size_t begin, size_t end, uint32_t vertexCount, uint32_t indexCount, bool strips)
{
    if (begin >= end)
        return;
    if (end - begin == 1) {
        DrawDirect(m_Draws[begin]);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t channels = m_Pass->GetUsedChannelMask() & kVertexChannelMaskAll;
    void* vertices = nullptr;
    void* indices = nullptr;
    const int primitive = strips ? kDynamicPrimitiveIndexedStrip : kDynamicPrimitiveTriangles;
    if (vbo == nullptr || !vbo->ReserveChunk(channels, vertexCount, indexCount, primitive, &vertices, &indices)) {
        for (size_t i = begin; i < end; ++i)
            DrawDirect(m_Draws[i]);
        return;
    }
    uint8_t* vertexCursor = static_cast<uint8_t*>(vertices);
    uint16_t* indexCursor = static_cast<uint16_t*>(indices);
    uint32_t baseVertex = 0, writtenIndices = 0;
    const int stride = GetVertexStride(channels);
    for (size_t i = begin; i < end; ++i) {
        const BatchedDraw& draw = m_Draws[i];
        AppendMesh(vertexCursor, indexCursor, baseVertex, writtenIndices, draw.matrix, *draw.renderer->GetBatchMesh(),
            *GetDrawSubMesh(draw), channels, stride);
    }
    vbo->ReleaseChunk(baseVertex, writtenIndices);
    device.SetWorldMatrix(Matrix4x4f().SetIdentity());
    const uint32_t triangles = strips ? (writtenIndices >= 2 ? writtenIndices - 2 : 0) : writtenIndices / 3;
    vbo->DrawChunk(*m_Pass, triangles);
}

// ---- Copying one mesh ----

void DynamicBatcher::AppendMesh(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t& baseVertex,
    uint32_t& indexCount, const Matrix4x4f& matrix, const Mesh& mesh, const SubMesh& subMesh, uint32_t requestedChannels,
    int vertexStride)
{
    const uint32_t first = subMesh.firstVertex;
    const uint32_t count = subMesh.vertexCount;
    if (mesh.GetVertices().empty() || static_cast<size_t>(first) + count > mesh.GetVertices().size())
        return;

    // Indices, rebased from the submesh's first vertex onto the batch's.
    const int32_t offset = static_cast<int32_t>(baseVertex) - static_cast<int32_t>(first);
    const size_t firstIndex = subMesh.firstByte / static_cast<size_t>(mesh.GetIndexSize());
    uint16_t* out = indexCursor;
    if (subMesh.isTriStrip && indexCount != 0 && subMesh.indexCount != 0) {
        const uint16_t previous = out[-1];
        *out++ = previous;
        *out++ = static_cast<uint16_t>(static_cast<int32_t>(mesh.GetIndex(firstIndex)) + offset);
    }
    if (mesh.Uses16BitIndices()) {
        const auto* source = reinterpret_cast<const uint16_t*>(mesh.GetIndexBuffer().data() + subMesh.firstByte);
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            *out++ = static_cast<uint16_t>(source[i] + offset);
    } else {
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            *out++ = static_cast<uint16_t>(static_cast<int32_t>(mesh.GetIndex(firstIndex + i)) + offset);
    }
    if (subMesh.isTriStrip && (subMesh.indexCount & 1u)) {
        const uint16_t last = out[-1];
        *out++ = last;
    }
    indexCount += static_cast<uint32_t>(out - indexCursor);
    indexCursor = out;

    // Vertices: every requested channel at its place in the record; a
    // channel the mesh lacks is reported and left zero.
    uint8_t* vertices = vertexCursor;
    const uint32_t available = mesh.GetAvailableChannels();
    if ((requestedChannels & available) != requestedChannels)
        std::memset(vertices, 0, static_cast<size_t>(count) * vertexStride);
    for (int c = 0; c < kVertexChannelCount; ++c) {
        const uint32_t bit = 1u << c;
        if (!(requestedChannels & bit))
            continue;
        if (!(available & bit)) {
            ConsolePrintf("chns: %d req: %d\n", static_cast<int>(bit), static_cast<int>(requestedChannels));
            continue;
        }
        uint8_t* field = vertices + ChannelOffset(requestedChannels, c);
        switch (c) {
        case kVertexChannelPosition:
            TransformPoints3Strided(mesh.GetVertices().data() + first, count, matrix, field, static_cast<uint32_t>(vertexStride));
            break;
        case kVertexChannelNormal:
            TransformDirections3Strided(mesh.GetNormals().data() + first, count, matrix, field, static_cast<uint32_t>(vertexStride));
            break;
        case kVertexChannelColor:
            CopyChannel(field, vertexStride, mesh.GetColors().data() + first, count);
            break;
        case kVertexChannelTexCoord0:
            CopyChannel(field, vertexStride, mesh.GetUv().data() + first, count);
            break;
        case kVertexChannelTexCoord1:
            CopyChannel(field, vertexStride, mesh.GetUv1().data() + first, count);
            break;
        case kVertexChannelTangent:
            for (uint32_t i = 0; i < count; ++i) {
                const Vector4f& t = mesh.GetTangents()[first + i];
                const Vector3f xyz = matrix.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                const Vector4f result(xyz.x, xyz.y, xyz.z, t.w);
                std::memcpy(field + static_cast<size_t>(i) * vertexStride, &result, sizeof(result));
            }
            break;
        default:
            break;
        }
    }
    vertexCursor += static_cast<size_t>(count) * vertexStride;
    baseVertex += count;
}

} // namespace Velto
