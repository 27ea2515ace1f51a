#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Triangle strips: counting their real triangles, expanding them into
// triangle lists with the right winding, and turning a triangle list into one
// strip (the mesh's Optimize).
namespace Velto {

// Positions i in 0..n-3 whose indices i, i+1, i+2 are pairwise different.
int CountStripTriangles16(const uint16_t* indices, int count);
int CountStripTriangles32(const uint32_t* indices, int count);

// Appends the non-degenerate strip triangles to out: (a, b, c) at even
// positions, (b, a, c) at odd ones.
void StripToTriangleList16(const uint16_t* indices, int count, std::vector<uint32_t>& out);
void StripToTriangleList32(const uint32_t* indices, int count, std::vector<uint32_t>& out);

// Replaces out with one strip for the count / 3 triangles and returns 1, or
// returns 0 and leaves out alone (an edge shared by more than two triangles).
int StripifyToSingleStrip(const uint32_t* indices, int count, std::vector<uint32_t>& out);

// A stable least-significant-byte radix sort of signed 32-bit keys that
// orders a rank array, not the keys. The ranks persist between calls, so
// successive calls refine the order and the last key sorted is the most
// significant one; they restart as 0..n-1 whenever the count changes.
class RadixSort32 {
public:
    const std::vector<uint32_t>& Sort(const int32_t* keys, uint32_t count);
    const std::vector<uint32_t>& GetRanks() const { return m_Ranks; }

private:
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Scratch;
};

// Builds triangle adjacency and greedy strips from the least connected
// triangles, keeping the longest of three candidate strips per start.
class TriangleStripifier {
public:
    struct Result {
        int stripCount = 0;
        std::vector<int32_t> lengths;
        std::vector<int32_t> indices;   // all strips back to back
    };

    // False for an edge shared by three triangles; releases earlier state first.
    bool Init(int triangleCount, const uint16_t* indices16, const uint32_t* indices32);
    // One strip for every triangle, joined into one; false without adjacency.
    bool Compute(Result& out);

private:
    struct Adjacency {
        uint32_t ref[3];
        uint32_t link[3];   // neighbour | its edge << 30, or kNoLink
    };
    static constexpr uint32_t kNoLink = 0xFFFFFFFFu;

    int FindEdge(const Adjacency& triangle, uint32_t a, uint32_t b) const;
    int TrackStrip(uint32_t triangle, uint32_t a, uint32_t b, std::vector<int32_t>& indices, size_t indexStart,
        std::vector<int32_t>& triangles, size_t triangleStart, std::vector<uint8_t>& done) const;
    int BuildBestStrip(uint32_t start, Result& out);

    std::vector<Adjacency> m_Adjacency;
    std::vector<uint8_t> m_Done;
};

} // namespace Velto
