#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace Velto {

// One vertex of immediate mode as the GL devices hand it to GL: interleaved
// arrays with a stride of 92 bytes.
struct ImmediateVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];   // R, G, B, A
    float texCoords[8][2];
};

// What both GL devices share of immediate mode: the vertex being assembled,
// the collected vertices, the rule for drawing in chunks and the quad indices.
// A list that has collected 252 vertices or more is drawn at the next whole
// primitive (three vertices for triangles, four otherwise) and carries on; a
// strip cut there keeps its last two vertices, so that no triangle is lost.
// Main thread only.
class ImmediateVertexList {
public:
    static constexpr int kDrawThreshold = 252;
    static constexpr int kTexCoordUnits = 8;

    ImmediateVertexList();

    void Begin(int primitive);
    // True when the collected vertices must be drawn before another is added.
    bool MustDrawBeforeNextVertex() const;
    void AddVertex(float x, float y, float z);
    void SetNormal(float x, float y, float z);
    // Components clamped to 0..1.
    void SetColor(float r, float g, float b, float a);
    // The first unitCount units (at most 8).
    void SetTexCoordAll(float s, float t, int unitCount = kTexCoordUnits);
    // Units outside 0-7 log "Invalid unit for texcoord" and change nothing.
    void SetTexCoord(int unit, float s, float t);

    // What drawing the collected vertices sends: GL element count (whole
    // primitives only) and the statistics.
    struct DrawCounts {
        int elements = 0;
        int triangles = 0;
        int primitives = 0;
    };
    DrawCounts GetDrawCounts() const;
    // After a draw: empties the list, keeping a strip's last two vertices
    // when it goes on (keepStripTail).
    void FinishDraw(bool keepStripTail);

    bool IsEmpty() const { return m_Vertices.empty(); }
    int GetCount() const { return static_cast<int>(m_Vertices.size()); }
    int GetPrimitive() const { return m_Primitive; }
    const ImmediateVertex* GetVertices() const { return m_Vertices.data(); }
    // For quad q with first vertex v = 4q: v+1, v+2, v, v+2, v+3, v; enough
    // for one chunk.
    const uint16_t* GetQuadIndices() const { return m_QuadIndices.get(); }

private:
    std::vector<ImmediateVertex> m_Vertices;
    ImmediateVertex m_Current;
    int m_Primitive;
    std::unique_ptr<uint16_t[]> m_QuadIndices;
};

} // namespace Velto
