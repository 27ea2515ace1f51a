/*
 * Queues consecutive draws of one shader pass. On a pass change or Flush, a single queued draw
 * goes through its own renderer, and two or more go to the batch draw function held in a
 * file-scope pointer. That pointer starts as a fallback that draws each one alone. A draw skips
 * the queue and is drawn at once while either of two device flags is set, or when its renderer is
 * not a mesh renderer. AppendStripIndices builds a static batch's index buffer in m_Indices, which
 * EnsureBuffer empties before each batch. AppendMesh copies one submesh's rebased indices and
 * transformed, interleaved vertices through caller-owned cursors and advances them.
 */
#include "Runtime/Filters/Mesh/DynamicBatcher.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velto {

namespace {

// Byte offset of the channel inside a vertex of the masked channels.
int ChannelOffset(uint32_t mask, int channel)
{
    // Sums the sizes of the masked channels numbered below channel; the channel's own bit need not
    // be set. E.g. mask 0b1011 and channel 3 add the sizes of channels 0 and 1 only, since channel
    // 2 is not in the mask.
    int offset = 0;
    for (int c = 0; c < channel; ++c) {
        if (mask & (1u << c))
            offset += GetVertexChannelSize(c);
    }
    return offset;
}

template<class T>
void CopyChannel(uint8_t* out, int stride, const T* source, uint32_t count)
{
    // memcpy per element lets out be unaligned and interleaved: element i lands at out + i *
    // stride, and the other channels' bytes in each record are untouched.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out + static_cast<size_t>(i) * stride, source + i, sizeof(T));
}

template<class T>
void FillChannel(uint8_t* out, int stride, const T& value, uint32_t count)
{
    // Same strided pattern as CopyChannel, writing one value into every record.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out + static_cast<size_t>(i) * stride, &value, sizeof(T));
}

// 16-bit indices moved by offset (modulo 2^16, as a 16-bit index wraps).
void RebaseIndices16(const uint16_t* source, uint32_t count, int32_t offset, uint16_t* out)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // The offset's low 16 bits are broadcast to eight lanes. 16-bit lane addition wraps exactly
    // like the scalar cast in the tail, so both paths agree. E.g. offset -3 becomes 0xFFFD, and
    // index 5 becomes 2.
    const __m128i add = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(offset)));
    // Eight indices per step with unaligned loads and stores; the remaining count % 8 fall through
    // to the scalar loop.
    for (; i + 8 <= count; i += 8) {
        const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(indices, add));
    }
#endif
    // Scalar tail, and the whole range when SSE2 is not available.
    for (; i < count; ++i)
        out[i] = static_cast<uint16_t>(source[i] + offset);
}

// Until the mesh renderers install their batch draw: every draw alone.
void NullBatchDraw(DynamicBatcher&, const BatchedDraw* draws, size_t count, const ChannelAssigns& channels)
{
    // A function-local static flag, so the error appears once per process rather than once per
    // flush.
    static bool logged = false;
    if (!logged) {
        logged = true;
        VELTO_ERROR("The mesh renderers' batch draw is not installed; queued draws are drawn one by one");
    }
    for (size_t i = 0; i < count; ++i)
        DynamicBatcher::DrawAlone(draws[i], channels);
}

// SetBatchDraw replaces this; Flush calls through it for every queue of two or more draws.
BatchDrawFunction g_BatchDraw = &NullBatchDraw;

} // namespace

// ---- Queue ----

void DynamicBatcher::Add(BatchableRenderer& renderer, int subMeshIndex, const ChannelAssigns* pass,
    const Matrix4x4f& matrix, int transformType)
{
    // A new pass first flushes the draws queued for the old one, so the queue only ever holds
    // draws of a single pass.
    if (pass != m_Pass)
        Flush();
    m_Pass = pass;
    BatchedDraw draw {matrix, &renderer, subMeshIndex, transformType};
    // With either device flag set, or for a renderer of another kind, the draw is immediate. With
    // a null pass nothing is drawn: the immediate draw is skipped, and a queued draw is discarded
    // by the next Flush.
    GfxDevice& device = GetGfxDevice();
    if (device.QueryDeviceFlag88() || device.QueryDeviceFlag89() ||
        renderer.GetBatchableKind() != BatchableRenderer::kMeshRendererKind) {
        if (pass != nullptr)
            DrawAlone(draw, *pass);
        return;
    }
    m_Draws.push_back(draw);
}

void DynamicBatcher::Flush()
{
    // Queued draws are drawn only under a non-null pass. The queue and pass are reset either way,
    // so a Flush with nothing queued just clears m_Pass.
    if (m_Pass != nullptr) {
        if (m_Draws.size() == 1)
            DrawAlone(m_Draws[0], *m_Pass);
        else if (m_Draws.size() > 1)
            g_BatchDraw(*this, m_Draws.data(), m_Draws.size(), *m_Pass);
    }
    m_Draws.clear();
    m_Pass = nullptr;
}

void DynamicBatcher::SetBatchDraw(BatchDrawFunction draw)
{
    // Null reinstates the fallback, so g_BatchDraw is never null when Flush calls it.
    g_BatchDraw = draw != nullptr ? draw : &NullBatchDraw;
}

void DynamicBatcher::DrawAlone(const BatchedDraw& draw, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    // Device state is set before RenderSubMesh, which draws with the device's current world
    // matrix.
    device.SetWorldMatrix(draw.matrix);
    // Scaled normals: 2 uniform scale rescales them, 4 non-uniform normalises them, 8 mirrors.
    device.SetNormalizationMode(draw.transformType & 6, (draw.transformType & 8) != 0);
    draw.renderer->RenderSubMesh(draw.subMeshIndex, channels);
}

// ---- Static batches: the index buffer ----

void DynamicBatcher::EnsureBuffer()
{
    // reserve never shrinks and clear keeps capacity, so only the first call allocates.
    m_Indices.reserve(kIndexBufferBytes / sizeof(uint16_t));
    m_Indices.clear();
}

void DynamicBatcher::FreeIndexBuffer()
{
    // Swapping with an empty vector releases the capacity, which clear alone would keep.
    std::vector<uint16_t>().swap(m_Indices);
}

uint32_t DynamicBatcher::AppendStripIndices(const SubMesh& subMesh, const uint16_t* meshIndices)
{
    // firstByte is a byte offset, so it is divided by the 2-byte index size to point at the
    // submesh's first index.
    const uint16_t* first = meshIndices + subMesh.firstByte / sizeof(uint16_t);
    // Repeating the previous strip's last index and this strip's first makes degenerate triangles
    // that link the two. The join is skipped for the buffer's first strip and for an empty
    // submesh. E.g. 0 1 2 3 followed by 4 5 6 7 becomes 0 1 2 3 3 4 4 5 6 7.
    if (subMesh.isTriStrip && !m_Indices.empty() && subMesh.indexCount != 0) {
        const uint16_t previous = m_Indices.back();
        m_Indices.push_back(previous);
        m_Indices.push_back(first[0]);
    }
    m_Indices.insert(m_Indices.end(), first, first + subMesh.indexCount);
    // An odd-length strip gets its last index repeated, so the next strip starts at an even
    // position and keeps its winding. E.g. 0 1 2 becomes 0 1 2 2.
    if (subMesh.isTriStrip && (subMesh.indexCount & 1u)) {
        const uint16_t last = m_Indices.back();
        m_Indices.push_back(last);
    }
    // The caller uses this to advance its vertex total; these indices are not rebased.
    return subMesh.vertexCount;
}

// ---- Copying one mesh ----

void DynamicBatcher::AppendMesh(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t& baseVertex,
    uint32_t& indexCount, const Matrix4x4f& matrix, const Mesh& mesh, const SubMesh& subMesh, uint32_t requestedChannels,
    int vertexStride)
{
    const uint32_t first = subMesh.firstVertex;
    const uint32_t count = subMesh.vertexCount;
    // A mesh without vertices, or a submesh range past the vertex array, adds nothing. No cursor,
    // base vertex or count moves.
    if (mesh.GetVertices().empty() || static_cast<size_t>(first) + count > mesh.GetVertices().size())
        return;

    // Indices, rebased from the submesh's first vertex onto the batch's.
    const int32_t offset = static_cast<int32_t>(baseVertex) - static_cast<int32_t>(first);
    // This is the index number, not the byte offset, of the submesh's first index, as GetIndex
    // expects for 2- or 4-byte entries. Rebasing example: baseVertex 100 and firstVertex 40 give
    // offset 60, so index 42 becomes 102.
    const size_t firstIndex = subMesh.firstByte / static_cast<size_t>(mesh.GetIndexSize());
    uint16_t* out = indexCursor;
    // Strips are joined as in AppendStripIndices, but keyed on the batch's running indexCount, so
    // the first submesh of a batch is not joined. The repeated first index is rebased like the
    // rest.
    if (subMesh.isTriStrip && indexCount != 0 && subMesh.indexCount != 0) {
        const uint16_t previous = out[-1];
        *out++ = previous;
        *out++ = static_cast<uint16_t>(static_cast<int32_t>(mesh.GetIndex(firstIndex)) + offset);
    }
    // 16-bit sources are read straight from the buffer and rebased in bulk; 32-bit sources go
    // through GetIndex one at a time. Every result is stored in 16 bits.
    if (mesh.Uses16BitIndices()) {
        const auto* source = reinterpret_cast<const uint16_t*>(mesh.GetIndexBuffer().data() + subMesh.firstByte);
        RebaseIndices16(source, subMesh.indexCount, offset, out);
        out += subMesh.indexCount;
    } else {
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            *out++ = static_cast<uint16_t>(static_cast<int32_t>(mesh.GetIndex(firstIndex + i)) + offset);
    }
    // Odd strips are padded to even length, as in AppendStripIndices.
    if (subMesh.isTriStrip && (subMesh.indexCount & 1u)) {
        const uint16_t last = out[-1];
        *out++ = last;
    }
    // The count includes the join and padding indices, not only subMesh.indexCount.
    indexCount += static_cast<uint32_t>(out - indexCursor);
    indexCursor = out;

    // Vertices: every requested channel at its place in the record. A mesh
    // without colours gives opaque white ones, as its own vertex data does for
    // a draw of it alone; any other channel the mesh lacks is reported and
    // left zero.
    uint8_t* vertices = vertexCursor;
    const uint32_t available = mesh.GetAvailableChannels();
    // The records are zeroed only when some requested channel is missing, so a missing non-colour
    // channel reads as zero. Otherwise the channel copies below write the records.
    if ((requestedChannels & available) != requestedChannels)
        std::memset(vertices, 0, static_cast<size_t>(count) * vertexStride);
    for (int c = 0; c < kVertexChannelCount; ++c) {
        const uint32_t bit = 1u << c;
        if (!(requestedChannels & bit))
            continue;
        // Each channel's offset inside one record, where vertexStride spans all requested
        // channels.
        uint8_t* field = vertices + ChannelOffset(requestedChannels, c);
        if (!(available & bit)) {
            // A missing colour channel is filled with kOpaqueWhite32; any other missing channel is
            // only printed to the console.
            if (c == kVertexChannelColor)
                FillChannel(field, vertexStride, kOpaqueWhite32, count);
            else
                ConsolePrintf("chns: %d req: %d\n", static_cast<int>(bit), static_cast<int>(requestedChannels));
            continue;
        }
        switch (c) {
        case kVertexChannelPosition:
            // Positions are transformed as points and normals as directions, written straight into
            // the strided records.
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
            // Tangent xyz is transformed as a direction; w is copied unchanged.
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
    // Both cursors move past the count records written, so the next submesh's indices are rebased
    // after these vertices.
    vertexCursor += static_cast<size_t>(count) * vertexStride;
    baseVertex += count;
}

} // namespace Velto
