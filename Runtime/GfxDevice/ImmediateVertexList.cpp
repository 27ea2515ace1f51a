/*
 * Collects immediate-mode vertices in chunks: the setters change only m_Current, and AddVertex
 * appends a copy of it, so an attribute set once carries over to every later vertex until it is
 * set again. Begin picks the primitive and empties the list, while MustDrawBeforeNextVertex,
 * GetDrawCounts and FinishDraw let a caller draw the collected whole primitives and go on. The
 * quad index table is filled once in the constructor and never changes.
 */
#include "Runtime/GfxDevice/ImmediateVertexList.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

// 256 quads: more than a chunk ever holds.
constexpr int kQuadIndexCount = 1536;

} // namespace

// 3 + 3 floats, 4 colour bytes and 8 pairs of floats make 24 + 4 + 64 = 92 bytes, so any padding
// or added field fails the build.
static_assert(sizeof(ImmediateVertex) == 92, "GL reads immediate vertices with a stride of 92 bytes");

ImmediateVertexList::ImmediateVertexList()
    : m_Current {}
    , m_Primitive(kPrimitiveTriangles)
    , m_QuadIndices(new uint16_t[kQuadIndexCount])
{
    // Each quad becomes two triangles sharing the diagonal from v+2 to v: quad 1 (v = 4) gives 5,
    // 6, 4, 6, 7, 4.
    for (int quad = 0; quad < kQuadIndexCount / 6; ++quad) {
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        uint16_t* indices = &m_QuadIndices[quad * 6];
        indices[0] = first + 1;
        indices[1] = first + 2;
        indices[2] = first;
        indices[3] = first + 2;
        indices[4] = first + 3;
        indices[5] = first;
    }
    std::fill(std::begin(m_Current.color), std::end(m_Current.color), uint8_t {255});
    m_Vertices.reserve(kDrawThreshold + 4);
}

void ImmediateVertexList::Begin(int primitive)
{
    m_Primitive = primitive;
    m_Vertices.clear();
}

bool ImmediateVertexList::MustDrawBeforeNextVertex() const
{
    const int count = GetCount();
    const int boundary = m_Primitive == kPrimitiveTriangles ? 3 : 4;
    // Drawing waits for a whole primitive: with triangles, 252 vertices already divide evenly,
    // while a strip at 253 waits until 256.
    return count >= kDrawThreshold && count % boundary == 0;
}

void ImmediateVertexList::AddVertex(float x, float y, float z)
{
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    m_Vertices.push_back(m_Current);
}

void ImmediateVertexList::SetNormal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void ImmediateVertexList::SetColor(float r, float g, float b, float a)
{
    auto byte = [](float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); };
    m_Current.color[0] = byte(r);
    m_Current.color[1] = byte(g);
    m_Current.color[2] = byte(b);
    m_Current.color[3] = byte(a);
}

void ImmediateVertexList::SetTexCoordAll(float s, float t, int unitCount)
{
    const int units = std::clamp(unitCount, 0, kTexCoordUnits);
    for (int unit = 0; unit < units; ++unit) {
        m_Current.texCoords[unit][0] = s;
        m_Current.texCoords[unit][1] = t;
    }
}

void ImmediateVertexList::SetTexCoord(int unit, float s, float t)
{
    if (unit < 0 || unit >= kTexCoordUnits) {
        VELTO_ERROR("Invalid unit for texcoord");
        return;
    }
    m_Current.texCoords[unit][0] = s;
    m_Current.texCoords[unit][1] = t;
}

ImmediateVertexList::DrawCounts ImmediateVertexList::GetDrawCounts() const
{
    const int count = GetCount();
    DrawCounts counts;
    switch (m_Primitive) {
    case kPrimitiveTriangles:
        counts.elements = count / 3 * 3;
        counts.triangles = count / 3;
        break;
    case kPrimitiveTriangleStrip:
        counts.elements = count;
        counts.triangles = std::max(count - 2, 0);
        break;
    case kPrimitiveQuads:
        // Each quad is six indices and two triangles: 10 vertices give 12 elements and 4
        // triangles, and the leftover two are not drawn.
        counts.elements = count / 4 * 6;
        counts.triangles = count / 4 * 2;
        break;
    case kPrimitiveLines:
        counts.elements = count / 2 * 2;
        counts.primitives = count / 2;
        break;
    default:
        break;
    }
    return counts;
}

void ImmediateVertexList::FinishDraw(bool keepStripTail)
{
    const int count = GetCount();
    // The strip's last two vertices start the next chunk, so the first new vertex completes a
    // triangle with them.
    if (keepStripTail && m_Primitive == kPrimitiveTriangleStrip && count >= 2) {
        const ImmediateVertex tail[2] = {m_Vertices[count - 2], m_Vertices[count - 1]};
        m_Vertices.assign(std::begin(tail), std::end(tail));
    } else {
        m_Vertices.clear();
    }
}

} // namespace Velto
