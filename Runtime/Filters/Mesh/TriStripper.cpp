/*
 * Converts between triangle strips and triangle lists, and stripifies a triangle list. The strip
 * helpers count and expand non-degenerate windows, swapping the first two indices at odd positions
 * to keep winding. TriangleStripifier::Init must run before Compute. Init finds shared edges by
 * sorting every edge with chained RadixSort32 calls and stores each neighbour link. Compute visits
 * triangles from fewest neighbours up, grows the best of three candidate strips through each
 * unused one, then stitches all strips into one with repeated indices. StripifyToSingleStrip runs
 * both steps and copies the joined strip out.
 */
#include "Runtime/Filters/Mesh/TriStripper.h"

#include <algorithm>
#include <cstring>

namespace Velto {

// ---- Strip utilities ----

namespace {

template<class Index>
int CountStripTriangles(const Index* indices, int count)
{
    int triangles = 0;
    // Each window i, i+1, i+2 is one candidate triangle; fewer than 3 indices gives 0.
    for (int i = 0; i + 2 < count; ++i) {
        const Index a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A repeated index marks a degenerate joining triangle; for example, 0,1,2,2,3 counts only
        // (0,1,2).
        if (a != b && a != c && b != c)
            ++triangles;
    }
    return triangles;
}

template<class Index>
void StripToTriangleList(const Index* indices, int count, std::vector<uint32_t>& out)
{
    if (count <= 0)
        return;
    // count * 3 is an upper bound on the indices appended, since there are at most count - 2
    // triangles of 3 indices each.
    out.reserve(out.size() + 3 * static_cast<size_t>(count));
    for (int i = 0; i + 2 < count; ++i) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a == b || a == c || b == c)
            continue;
        // Odd positions are swapped to keep the winding: strip 0,1,2,3 yields (0,1,2) then
        // (2,1,3).
        if (i & 1)
            out.insert(out.end(), {b, a, c});
        else
            out.insert(out.end(), {a, b, c});
    }
}

} // namespace

int CountStripTriangles16(const uint16_t* indices, int count) { return CountStripTriangles(indices, count); }
int CountStripTriangles32(const uint32_t* indices, int count) { return CountStripTriangles(indices, count); }

void StripToTriangleList16(const uint16_t* indices, int count, std::vector<uint32_t>& out)
{
    StripToTriangleList(indices, count, out);
}

void StripToTriangleList32(const uint32_t* indices, int count, std::vector<uint32_t>& out)
{
    StripToTriangleList(indices, count, out);
}

int StripifyToSingleStrip(const uint32_t* indices, int count, std::vector<uint32_t>& out)
{
    TriangleStripifier stripifier;
    TriangleStripifier::Result result;
    // Any failure returns before out is touched; count / 3 drops a trailing partial triangle.
    if (!stripifier.Init(count / 3, nullptr, indices) || !stripifier.Compute(result) || result.stripCount != 1)
        return 0;
    out.assign(result.indices.begin(), result.indices.end());
    return 1;
}

// ---- Radix sort ----

const std::vector<uint32_t>& RadixSort32::Sort(const int32_t* keys, uint32_t count)
{
    // Ranks are reset only when the count changes, so equal-count calls keep refining the previous
    // order.
    if (m_Ranks.size() != count) {
        m_Ranks.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    // Already in order in the current rank order: nothing moves.
    bool sorted = true;
    // Keys are compared in the current rank order; if that order is already nondecreasing, the
    // pass work is skipped entirely.
    for (uint32_t i = 1; i < count && sorted; ++i)
        sorted = keys[m_Ranks[i - 1]] <= keys[m_Ranks[i]];
    if (sorted)
        return m_Ranks;

    m_Scratch.resize(count);
    for (int pass = 0; pass < 4; ++pass) {
        const int shift = 8 * pass;
        uint32_t histogram[256] = {};
        for (uint32_t i = 0; i < count; ++i)
            ++histogram[(static_cast<uint32_t>(keys[i]) >> shift) & 0xFFu];
        // A pass whose byte is the same for every key changes nothing.
        if (histogram[(static_cast<uint32_t>(keys[0]) >> shift) & 0xFFu] == count)
            continue;
        uint32_t offsets[256];
        uint32_t running = 0;
        // Negative keys (top byte 128..255) come first in the last pass.
        for (int b = 0; b < 256; ++b) {
            // In the top-byte pass, buckets are laid out 128..255 then 0..127, so negative keys
            // sort before positive ones.
            const int bucket = pass == 3 ? (b + 128) & 0xFF : b;
            offsets[bucket] = running;
            running += histogram[bucket];
        }
        // Walking ranks in their current order makes each pass stable, which
        // least-significant-byte radix sorting relies on.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t rank = m_Ranks[i];
            m_Scratch[offsets[(static_cast<uint32_t>(keys[rank]) >> shift) & 0xFFu]++] = rank;
        }
        m_Ranks.swap(m_Scratch);
    }
    return m_Ranks;
}

// ---- Adjacency ----

bool TriangleStripifier::Init(int triangleCount, const uint16_t* indices16, const uint32_t* indices32)
{
    // State is cleared first, so a failed Init leaves Compute returning false.
    m_Adjacency.clear();
    m_Done.clear();
    if (triangleCount <= 0)
        return false;
    const size_t n = static_cast<size_t>(triangleCount);
    std::vector<Adjacency> adjacency(n);
    // Three edge records per triangle; edge e of triangle t is stored at 3 * t + e.
    std::vector<int32_t> smaller(3 * n), larger(3 * n), owner(3 * n);
    for (size_t t = 0; t < n; ++t) {
        Adjacency& triangle = adjacency[t];
        for (int k = 0; k < 3; ++k) {
            // The 16-bit indices are used when given; otherwise the 32-bit ones are read.
            triangle.ref[k] = indices16 != nullptr ? indices16[3 * t + k] : indices32[3 * t + k];
            triangle.link[k] = kNoLink;
        }
        static constexpr int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = triangle.ref[kEdgeVertices[e][0]], b = triangle.ref[kEdgeVertices[e][1]];
            // Storing each edge as (min, max) makes the two triangles sharing it produce equal
            // keys whichever way each one winds it.
            smaller[3 * t + e] = static_cast<int32_t>(std::min(a, b));
            larger[3 * t + e] = static_cast<int32_t>(std::max(a, b));
            owner[3 * t + e] = static_cast<int32_t>(t);
        }
    }
    RadixSort32 sorter;
    sorter.Sort(owner.data(), static_cast<uint32_t>(3 * n));
    sorter.Sort(smaller.data(), static_cast<uint32_t>(3 * n));
    // The last sort is most significant, so edges end up grouped by larger vertex, then smaller
    // vertex, then owner.
    const std::vector<uint32_t>& order = sorter.Sort(larger.data(), static_cast<uint32_t>(3 * n));

    for (size_t i = 0; i < order.size();) {
        size_t end = i + 1;
        // Collects the run of records that name the same vertex pair.
        while (end < order.size() && smaller[order[end]] == smaller[order[i]] && larger[order[end]] == larger[order[i]])
            ++end;
        // An edge shared by three or more triangles has no strip order, so the whole Init fails.
        if (end - i > 2)
            return false;
        if (end - i == 2) {
            const uint32_t t0 = static_cast<uint32_t>(owner[order[i]]), t1 = static_cast<uint32_t>(owner[order[i + 1]]);
            const uint32_t a = static_cast<uint32_t>(smaller[order[i]]), b = static_cast<uint32_t>(larger[order[i]]);
            const int e0 = FindEdge(adjacency[t0], a, b), e1 = FindEdge(adjacency[t1], a, b);
            if (e0 < 0 || e1 < 0)
                return false;
            // The link packs the neighbour in the low 30 bits and its edge number in the top 2
            // bits; for example, triangle 5 across its edge 2 is 5 | 2 << 30.
            adjacency[t0].link[e0] = t1 | (static_cast<uint32_t>(e1) << 30);
            adjacency[t1].link[e1] = t0 | (static_cast<uint32_t>(e0) << 30);
        }
        i = end;
    }
    // Adjacency is committed only after every edge run has been checked.
    m_Adjacency = std::move(adjacency);
    return true;
}

int TriangleStripifier::FindEdge(const Adjacency& triangle, uint32_t a, uint32_t b) const
{
    // Uses the same edge numbering as Init, so edge numbers stored in links agree with the results
    // here.
    static constexpr int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int e = 0; e < 3; ++e) {
        const uint32_t p = triangle.ref[kEdgeVertices[e][0]], q = triangle.ref[kEdgeVertices[e][1]];
        if ((p == a && q == b) || (p == b && q == a))
            return e;
    }
    return -1;
}

// ---- Strips ----

int TriangleStripifier::TrackStrip(uint32_t triangle, uint32_t a, uint32_t b, std::vector<int32_t>& indices,
    size_t indexStart, std::vector<int32_t>& triangles, size_t triangleStart, std::vector<uint8_t>& done) const
{
    // Writes the seed pair (a, b), then for each triangle writes its third vertex and crosses edge
    // (b, c) to the next one. The return value is the number of indices written: the triangles
    // walked plus 2.
    size_t written = indexStart;
    indices[written++] = static_cast<int32_t>(a);
    indices[written++] = static_cast<int32_t>(b);
    size_t triangleSlot = triangleStart;
    for (;;) {
        const Adjacency& current = m_Adjacency[triangle];
        // If no vertex differs from both a and b, ref[0] is used.
        uint32_t c = current.ref[0];
        for (int k = 0; k < 3; ++k) {
            if (current.ref[k] != a && current.ref[k] != b) {
                c = current.ref[k];
                break;
            }
        }
        indices[written++] = static_cast<int32_t>(c);
        triangles[triangleSlot++] = static_cast<int32_t>(triangle);
        // Marks the caller's copy of done, not m_Done, so candidate strips do not consume each
        // other's triangles.
        done[triangle] = 1;
        const int edge = FindEdge(current, b, c);
        if (edge < 0 || current.link[edge] == kNoLink)
            break;
        // Masks off the neighbour's edge number stored in the top two bits.
        const uint32_t next = current.link[edge] & 0x3FFFFFFFu;
        // Stops at an already used triangle or when either output buffer is full.
        if (done[next] || written >= indices.size() || triangleSlot >= triangles.size())
            break;
        triangle = next;
        a = b;
        b = c;
    }
    return static_cast<int>(written - indexStart);
}

int TriangleStripifier::BuildBestStrip(uint32_t start, Result& out)
{
    const Adjacency& first = m_Adjacency[start];
    const uint32_t A = first.ref[0], B = first.ref[1], C = first.ref[2];
    // All three start edges follow the triangle's own vertex order, so each candidate begins with
    // the original winding.
    const uint32_t startEdges[3][2] = {{A, B}, {C, A}, {B, C}};
    const size_t n = m_Adjacency.size();

    std::vector<int32_t> bestIndices, bestTriangles;
    int bestLength = -1, bestForward = 0;
    for (const auto& edge : startEdges) {
        // At most n triangles fit in n + 2 indices; the extra slots leave room for the two walks.
        std::vector<int32_t> indices(n + 5, -1), triangles(n + 2, -1);
        std::vector<uint8_t> done = m_Done;
        const int forward = TrackStrip(start, edge[0], edge[1], indices, 0, triangles, 0, done);
        // After the reversal, the start triangle's indices sit at the end as c, b, a.
        std::reverse(indices.begin(), indices.begin() + forward);
        std::reverse(triangles.begin(), triangles.begin() + (forward - 2));
        const size_t from = static_cast<size_t>(forward - 3);
        // Restarting from (c, b) rewrites the same three indices and walks the other way, across
        // the start edge (b, a). The walk appends after the reversed forward part.
        const int backward = TrackStrip(start, static_cast<uint32_t>(indices[from]), static_cast<uint32_t>(indices[from + 1]),
            indices, from, triangles, from, done);
        // The start triangle's three indices belong to both walks, so 3 are subtracted.
        const int length = forward + backward - 3;
        // The strict comparison keeps the earliest of equally long candidates.
        if (length > bestLength) {
            bestLength = length;
            bestForward = forward;
            indices.resize(static_cast<size_t>(length));
            triangles.resize(static_cast<size_t>(length - 2));
            bestIndices = std::move(indices);
            bestTriangles = std::move(triangles);
        }
    }
    // Only the winning strip's triangles become used for later starts.
    for (const int32_t triangle : bestTriangles)
        m_Done[static_cast<size_t>(triangle)] = 1;

    const int triangleCount = bestLength - 2;
    // An odd forward count leaves the start triangle at an even position as (c, b, a), which
    // reverses its winding.
    if (bestForward & 1) {
        if (bestLength <= 4) {
            // With at most two triangles, swapping indices 1 and 2 suffices; for example, c, b, a
            // becomes c, a, b, a rotation of a, b, c.
            std::swap(bestIndices[1], bestIndices[2]);
        } else {
            std::reverse(bestIndices.begin(), bestIndices.end());
            // If the backward part added an odd number of indices, a copy of the first index is
            // prepended so every triangle moves one position.
            if ((bestLength - bestForward) & 1)
                bestIndices.insert(bestIndices.begin(), bestIndices.front());
        }
    }
    out.indices.insert(out.indices.end(), bestIndices.begin(), bestIndices.end());
    // The recorded length includes any prepended index.
    out.lengths.push_back(static_cast<int32_t>(bestIndices.size()));
    ++out.stripCount;
    return triangleCount;
}

bool TriangleStripifier::Compute(Result& out)
{
    if (m_Adjacency.empty())
        return false;
    const uint32_t n = static_cast<uint32_t>(m_Adjacency.size());
    // The degree is the number of linked edges, from 0 to 3.
    std::vector<int32_t> degree(n);
    for (uint32_t t = 0; t < n; ++t) {
        int links = 0;
        for (const uint32_t link : m_Adjacency[t].link)
            links += link != kNoLink ? 1 : 0;
        degree[t] = links;
    }
    RadixSort32 sorter;
    // A stable ascending order starts strips at the least connected triangles, with ties in
    // triangle order.
    const std::vector<uint32_t> order = sorter.Sort(degree.data(), n);

    m_Done.assign(n, 0);
    Result strips;
    for (const uint32_t triangle : order) {
        // Every triangle ends up in some strip, because each start triangle is always part of the
        // strip built from it.
        if (!m_Done[triangle])
            BuildBestStrip(triangle, strips);
    }

    // Join every strip into one with repeated indices, keeping each strip's winding.
    out = Result();
    size_t cursor = 0;
    for (int s = 0; s < strips.stripCount; ++s) {
        const int32_t* strip = strips.indices.data() + cursor;
        int32_t length = strips.lengths[static_cast<size_t>(s)];
        cursor += static_cast<size_t>(length);
        if (s > 0) {
            const bool oddBefore = (out.indices.size() & 1) != 0;
            // Repeating the last index and then the next strip's first creates only degenerate
            // bridging triangles.
            out.indices.push_back(out.indices.back());
            out.indices.push_back(strip[0]);
            // Output 0,1,2 (odd) followed by strip 3,4,5 becomes 0,1,2,2,3,3,3,4,5, so the new
            // strip starts at an even position and keeps its winding.
            if (oddBefore) {
                // If the strip already begins with a repeated index, dropping it has the same
                // parity effect as adding one.
                if (length > 1 && strip[1] == strip[0]) {
                    ++strip;
                    --length;
                } else {
                    out.indices.push_back(strip[0]);
                }
            }
        }
        out.indices.insert(out.indices.end(), strip, strip + length);
    }
    out.stripCount = 1;
    out.lengths.assign(1, static_cast<int32_t>(out.indices.size()));
    return true;
}

} // namespace Velto
