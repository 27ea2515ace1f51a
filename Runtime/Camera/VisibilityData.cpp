/*
 * Decodes a level's packed visibility stream into index tables, a renderer table, a bit matrix and
 * two kd trees, then answers cell and visibility queries from them. Decode reads every section in
 * one fixed order through a single BitReader, checking each count and value before it fills a
 * member. Every failure goes through Clear, so a half-read stream leaves nothing behind. The
 * matrix is quadtree-coded: MatrixDecoder walks power-of-two blocks and reads each block's code
 * through one of three code trees, chosen by block side. Queries first map a point to a cell with
 * FindCell, then map a target or a box to a matrix bit through the row and column tables.
 */
#include "Runtime/Camera/VisibilityData.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Velto {

namespace {

// Largest decoded bit matrix (cells) and largest table a stream may ask for
// when its entries take no bits of their own.
constexpr uint64_t kMaxMatrixCells = uint64_t(1) << 27;
// CountFits uses this cap when entries are zero bits wide, because then the remaining stream
// length puts no limit on the count.
constexpr uint64_t kMaxZeroWidthEntries = uint64_t(1) << 20;
// Pending second children of one volume-tree walk; a deeper tree answers
// "visible", which is always safe.
constexpr int kMaxWalkStack = 256;

// Reads values least significant bit first from a byte span; every read
// past the end fails and leaves the reader failed.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : m_Data(data) {}

    // Bits come from byte position/8, starting at bit position%8, and fill outValue from bit 0
    // upward; at position 10 the next bit is bit 2 of byte 1. A count above 32, or more than the
    // bits left, fails without consuming anything.
    bool ReadBits(int count, uint32_t& outValue)
    {
        outValue = 0;
        if (count < 0 || count > 32 || RemainingBits() < static_cast<uint64_t>(count)) {
            m_Failed = true;
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const uint32_t bit = (m_Data[m_BitPosition >> 3] >> (m_BitPosition & 7)) & 1u;
            outValue |= bit << i;
            ++m_BitPosition;
        }
        return true;
    }
    bool ReadBit(bool& outBit)
    {
        uint32_t value = 0;
        const bool ok = ReadBits(1, value);
        outBit = value != 0;
        return ok;
    }
    bool ReadFloat(float& outValue)
    {
        uint32_t bits = 0;
        if (!ReadBits(32, bits))
            return false;
        // The 32 bits are taken as the float's IEEE layout unchanged, so NaN and infinity pass
        // through; nothing here rejects them.
        outValue = std::bit_cast<float>(bits);
        return true;
    }
    // ReadBits never advances past the end, so this difference cannot go below zero.
    uint64_t RemainingBits() const { return m_Data.size() * uint64_t(8) - m_BitPosition; }
    bool Failed() const { return m_Failed; }

private:
    std::span<const uint8_t> m_Data;
    uint64_t m_BitPosition = 0;
    // Sticky: it stays true after the first failed read, even when later reads succeed.
    bool m_Failed = false;
};

// Huffman-like tree of the matrix block codes, read in pre-order.
struct CodeTree {
    // Inner nodes name their two children by index into nodes; only a leaf's symbol is meaningful.
    struct Node {
        uint16_t first = 0;
        uint16_t second = 0;
        uint8_t symbol = 0;
        bool leaf = true;
    };
    Node nodes[VisibilityData::kMaxCodeTreeNodes];
    int count = 1;   // an absent tree is one leaf with symbol 0
};

// Reads one code tree; false when it is truncated or has more than 512 nodes.
bool ReadCodeTree(BitReader& reader, CodeTree& tree)
{
    // Pre-order format: a 1 bit opens an inner node, and the next node read becomes its first
    // child. A 0 bit is a leaf followed by an 8-bit symbol, and the node read after a leaf becomes
    // the second child of the innermost inner node still open. The bits 1, 0 A, 0 B give root 0
    // with leaf A at index 1 as first child and leaf B at index 2 as second.
    tree.count = 0;
    // Nodes whose second child is still to be read, innermost last.
    int pending[VisibilityData::kMaxCodeTreeNodes];
    int pendingCount = 0;
    int parent = -1;   // node whose first child comes next, or -1
    for (;;) {
        // This check runs before every node, so neither nodes nor pending is indexed past
        // kMaxCodeTreeNodes; pendingCount never exceeds count.
        if (tree.count >= VisibilityData::kMaxCodeTreeNodes)
            return false;
        const int index = tree.count++;
        tree.nodes[index] = CodeTree::Node();
        if (parent >= 0)
            tree.nodes[parent].first = static_cast<uint16_t>(index);
        bool inner = false;
        if (!reader.ReadBit(inner))
            return false;
        if (inner) {
            tree.nodes[index].leaf = false;
            pending[pendingCount++] = index;
            parent = index;
            continue;
        }
        uint32_t symbol = 0;
        if (!reader.ReadBits(8, symbol))
            return false;
        tree.nodes[index].symbol = static_cast<uint8_t>(symbol);
        // A leaf with no open inner node completes the tree; a lone leaf root ends here after one
        // symbol.
        if (pendingCount == 0)
            return true;
        // The next node is the second child of the innermost open node.
        const int open = pending[--pendingCount];
        // The second child takes the next free slot, so that slot must exist before its index is
        // recorded.
        if (tree.count >= VisibilityData::kMaxCodeTreeNodes)
            return false;
        tree.nodes[open].second = static_cast<uint16_t>(tree.count);
        // The next node is a second child, already linked through open, so no node waits for a
        // first child.
        parent = -1;
    }
}

// The bit matrix decoder: quadtree blocks coded through three code trees.
class MatrixDecoder {
public:
    MatrixDecoder(BitReader& reader, const CodeTree (&trees)[3], uint32_t width, uint32_t height,
                  std::vector<uint8_t>& matrix)
        : m_Reader(reader), m_Trees(trees), m_Width(width), m_Height(height), m_Matrix(matrix)
    {
    }

    // Blocks wholly outside the matrix are skipped without reading bits, since the padded
    // power-of-two square overhangs the matrix. A 2x2 block's symbol holds its cells as bits: bit
    // 0 at (x,y), bit 1 at (x+1,y), bit 2 at (x,y+1), bit 3 at (x+1,y+1). A larger block's symbol
    // is four base-3 digits, lowest first for quadrant 3: 0 empty, 1 full, 2 split further. For
    // code 5, quadrant 3 gets 2 and recurses, quadrant 2 gets 1 and is filled, and quadrants 1 and
    // 0 stay empty.
    bool DecodeBlock(uint32_t x, uint32_t y, uint32_t side)
    {
        if (x >= m_Width || y >= m_Height)
            return true;
        uint32_t code = 0;
        // Tree 0 codes 2x2 blocks, tree 1 codes 4x4 blocks, and tree 2 codes every larger block.
        if (!ReadSymbol(side == 2 ? 0 : side == 4 ? 1 : 2, code))
            return false;
        if (side == 2) {
            for (uint32_t bit = 0; bit < 4; ++bit) {
                if ((code >> bit) & 1u)
                    SetCell(x + (bit & 1u), y + (bit >> 1));
            }
            return true;
        }
        const uint32_t half = side / 2;
        // Quadrant bit 0 selects the right half and bit 1 the lower half; recursive blocks read
        // their bits in this 3-down-to-0 order.
        for (int quadrant = 3; quadrant >= 0; --quadrant) {
            const uint32_t qx = x + ((quadrant & 1) ? half : 0);
            const uint32_t qy = y + ((quadrant & 2) ? half : 0);
            const uint32_t digit = code % 3;
            code /= 3;
            if (digit == 1)
                FillQuadrant(qx, qy, half);
            else if (digit == 2 && !DecodeBlock(qx, qy, half))
                return false;
        }
        return true;
    }

private:
    // Walks from the root until it reaches a leaf, taking the first child on a 1 bit and the
    // second on a 0 bit. An absent tree, a single leaf, yields symbol 0 without reading any bit.
    // The step limit of count+1 bounds the walk however the children are linked.
    bool ReadSymbol(int treeIndex, uint32_t& outSymbol)
    {
        const CodeTree& tree = m_Trees[treeIndex];
        int node = 0;
        for (int steps = 0; steps <= tree.count; ++steps) {
            if (tree.nodes[node].leaf) {
                outSymbol = tree.nodes[node].symbol;
                return true;
            }
            bool first = false;
            if (!m_Reader.ReadBit(first))
                return false;
            node = first ? tree.nodes[node].first : tree.nodes[node].second;
        }
        return false;
    }
    // Row-major bit index with eight cells per byte, the lowest cell in bit 0. Cells of an
    // overhanging block that fall past the edges are dropped.
    void SetCell(uint32_t x, uint32_t y)
    {
        if (x >= m_Width || y >= m_Height)
            return;
        const uint64_t bit = uint64_t(x) + uint64_t(y) * m_Width;
        m_Matrix[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
    }
    // Clips the square to the matrix; the sums are 64-bit so that x + side cannot wrap.
    void FillQuadrant(uint32_t x, uint32_t y, uint32_t side)
    {
        const uint32_t endX = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(x) + side, m_Width));
        const uint32_t endY = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(y) + side, m_Height));
        for (uint32_t row = y; row < endY; ++row) {
            for (uint32_t column = x; column < endX; ++column)
                SetCell(column, row);
        }
    }

    BitReader& m_Reader;
    const CodeTree (&m_Trees)[3];
    uint32_t m_Width;
    uint32_t m_Height;
    std::vector<uint8_t>& m_Matrix;
};

// A count of entries that take at least bitsPerEntry bits each must fit in
// what is left of the stream.
bool CountFits(const BitReader& reader, uint64_t count, uint64_t bitsPerEntry)
{
    // Without this cap a zero-width table could ask for any count and get it allocated with no
    // bits behind it.
    if (bitsPerEntry == 0)
        return count <= kMaxZeroWidthEntries;
    // Dividing rather than multiplying count by width avoids overflow; 100 bits left with 3-bit
    // entries allows 33 entries.
    return count <= reader.RemainingBits() / bitsPerEntry;
}

// One index table: per entry a presence bit, then a value below limit.
bool ReadIndexTable(BitReader& reader, int32_t count, uint32_t limit, std::vector<int32_t>& outTable)
{
    // A 5-bit width (0..31) comes first, then per entry a presence bit and, when set, a value of
    // that width. Absent entries stay -1, which IsVisible reports as not visible. The count is
    // checked at one bit per entry because each entry carries at least its presence bit.
    uint32_t width = 0;
    if (!reader.ReadBits(5, width) || !CountFits(reader, static_cast<uint64_t>(count), 1))
        return false;
    outTable.assign(static_cast<size_t>(count), -1);
    for (int32_t& entry : outTable) {
        bool present = false;
        if (!reader.ReadBit(present))
            return false;
        if (!present)
            continue;
        uint32_t value = 0;
        // Values index matrix rows or columns, so each must stay below the matrix height or width
        // passed as limit.
        if (!reader.ReadBits(static_cast<int>(width), value) || value >= limit)
            return false;
        entry = static_cast<int32_t>(value);
    }
    return true;
}

// Tree nodes: children below the node count, leaf payloads below
// payloadLimit, split axes x, y or z.
bool ReadTreeNodes(BitReader& reader, uint32_t count, uint32_t payloadLimit,
                   std::vector<VisibilityData::TreeNode>& outNodes)
{
    // Each node has at least its leaf bit, so the count is checked at one bit per node before
    // anything is allocated.
    if (!CountFits(reader, count, 1))
        return false;
    outNodes.assign(count, VisibilityData::TreeNode{});
    for (VisibilityData::TreeNode& node : outNodes) {
        bool leaf = false;
        if (!reader.ReadBit(leaf))
            return false;
        if (leaf) {
            uint32_t payload = 0;
            if (!reader.ReadBits(32, payload) || payload >= payloadLimit)
                return false;
            // Axis 3 in the top two bits marks a leaf, and its first-child field is 0.
            node.axisAndFirstChild = 3u << 30;
            node.secondChildOrPayload = payload;
            node.planeOffset = 0.0f;
            continue;
        }
        uint32_t first = 0;
        uint32_t second = 0;
        uint32_t axis = 0;
        if (!reader.ReadBits(32, first) || !reader.ReadBits(32, second) || !reader.ReadBits(2, axis) ||
            !reader.ReadFloat(node.planeOffset))
            return false;
        // Dropping the top two bits keeps the index out of the axis field. Children only have to
        // name existing nodes, so the walks bound their steps by node count.
        first &= 0x3FFFFFFFu;
        if (axis > 2 || first >= count || second >= count)
            return false;
        node.axisAndFirstChild = (axis << 30) | first;
        node.secondChildOrPayload = second;
    }
    return true;
}

float AxisComponent(const Vector3f& v, uint32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool IsInside(const Vector3f& point, const Vector3f& min, const Vector3f& max)
{
    return !(point.x < min.x || point.y < min.y || point.z < min.z || point.x > max.x || point.y > max.y ||
             point.z > max.z);
}

} // namespace

// Replaces every member with its default, including the vectors' contents.
void VisibilityData::Clear()
{
    *this = VisibilityData();
}

// Sections in order: a header (32 skipped bits, a 16-bit version, a 5-bit value width, four counts
// of that width, four 32-bit counts), the cell and target index tables, the renderer table, the
// code trees and matrix, six bound floats, the cell tree, then the volume tree.
bool VisibilityData::Decode(std::span<const uint8_t> data, size_t objectCount, const char*& outError)
{
    Clear();
    outError = nullptr;
    BitReader reader(data);
    // Every early return goes through fail, so a false result always leaves the object empty.
    auto fail = [&](const char* reason) {
        Clear();
        outError = reason;
        return false;
    };

    uint32_t skipped = 0;
    uint32_t version = 0;
    if (!reader.ReadBits(32, skipped) || !reader.ReadBits(16, version))
        return fail("truncated header");
    if (version != kVersion)
        return fail("unknown version");
    uint32_t valueWidth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t targetCount = 0;
    uint32_t cellCount = 0;
    if (!reader.ReadBits(5, valueWidth))
        return fail("truncated header");
    // A value width of 0 reads all four counts as 0 without consuming any bits.
    const int bits = static_cast<int>(valueWidth);
    if (!reader.ReadBits(bits, width) || !reader.ReadBits(bits, height) || !reader.ReadBits(bits, targetCount) ||
        !reader.ReadBits(bits, cellCount))
        return fail("truncated header");
    uint32_t rendererTargetCount = 0;
    uint32_t cellTreeCount = 0;
    uint32_t unused = 0;
    uint32_t volumeTreeCount = 0;
    if (!reader.ReadBits(32, rendererTargetCount) || !reader.ReadBits(32, cellTreeCount) ||
        !reader.ReadBits(32, unused) || !reader.ReadBits(32, volumeTreeCount))
        return fail("truncated header");
    const uint64_t matrixCells = uint64_t(width) * uint64_t(height);
    // Keeps the matrix at most 2^27 bits (16 MiB), and lets the cell and target counts fit int32.
    if (matrixCells > kMaxMatrixCells || cellCount > 0x7FFFFFFFu || targetCount > 0x7FFFFFFFu)
        return fail("counts too large");
    m_MatrixWidth = width;
    m_MatrixHeight = height;
    m_TargetCount = static_cast<int32_t>(targetCount);
    m_CellCount = static_cast<int32_t>(cellCount);

    // Cell rows must be below height and target columns below width, so GetMatrixBit stays inside
    // the matrix.
    if (!ReadIndexTable(reader, m_CellCount, height, m_CellToRow) ||
        !ReadIndexTable(reader, m_TargetCount, width, m_TargetToColumn))
        return fail("bad index table");

    uint32_t tableWidth = 0;
    // Six bits allow up to 63, so widths above 32 are rejected. A width of 0 makes every entry 0
    // and falls under the zero-width cap.
    if (!reader.ReadBits(6, tableWidth) || tableWidth > 32 || !CountFits(reader, rendererTargetCount, tableWidth))
        return fail("bad renderer table");
    m_RendererTable.assign(rendererTargetCount, 0);
    for (int32_t& entry : m_RendererTable) {
        uint32_t value = 0;
        if (!reader.ReadBits(static_cast<int>(tableWidth), value) || value >= objectCount)
            return fail("renderer table entry out of range");
        entry = static_cast<int32_t>(value);
    }

    const size_t matrixBytes = static_cast<size_t>((matrixCells + 7) / 8);
    // An empty matrix, with a zero width or height, reads no code trees and no blocks.
    if (matrixBytes > 0) {
        CodeTree trees[3];
        for (CodeTree& tree : trees) {
            bool present = false;
            if (!reader.ReadBit(present))
                return fail("truncated code trees");
            if (!present) {
                // An absent tree's only leaf holds symbol 0, so every block it codes decodes as
                // empty.
                tree.count = 1;
                tree.nodes[0] = CodeTree::Node();
            } else if (!ReadCodeTree(reader, tree)) {
                return fail("bad code tree");
            }
        }
        m_Matrix.assign(matrixBytes, 0);
        // side becomes the smallest power of two, at least 2, that covers both dimensions; for 5x3
        // it goes 2, 4, 8.
        uint32_t side = 2;
        while (side < std::max(width, height))
            side *= 2;
        MatrixDecoder decoder(reader, trees, width, height, m_Matrix);
        if (!decoder.DecodeBlock(0, 0, side))
            return fail("truncated matrix");
    }

    // The min corner's x, y, z come first, then the max corner's.
    float bounds[6];
    for (float& value : bounds) {
        if (!reader.ReadFloat(value))
            return fail("truncated bounds");
    }
    m_BoundsMin = Vector3f(bounds[0], bounds[1], bounds[2]);
    m_BoundsMax = Vector3f(bounds[3], bounds[4], bounds[5]);

    // Cell-tree leaves name cells and volume-tree leaves name targets. A stream with no cell tree
    // still decodes but reads as empty.
    if (!ReadTreeNodes(reader, cellTreeCount, cellCount, m_CellTree))
        return fail("bad cell tree");
    if (volumeTreeCount > 0 && !ReadTreeNodes(reader, volumeTreeCount, targetCount, m_VolumeTree))
        return fail("bad volume tree");
    return true;
}

// Uses the same packing as SetCell: width 10, column 3, row 2 gives bit 23, which is byte 2, bit
// 7. Callers pass a column below the width and a row below the height.
bool VisibilityData::GetMatrixBit(uint32_t column, uint32_t row) const
{
    const uint64_t bit = uint64_t(column) + uint64_t(row) * m_MatrixWidth;
    return ((m_Matrix[bit >> 3] >> (bit & 7)) & 1u) != 0;
}

// Descends from root 0. The first child takes points whose coordinate on the node's axis is at
// most the split, the second child the rest; for a split at 4 on x, x = 3 gives 3 - 4 = -1 and
// goes first. A child index of 0 ends the walk with -1, as does running as many steps as the tree
// has nodes.
int VisibilityData::FindCell(const Vector3f& point) const
{
    if (m_CellTree.empty() || !IsInside(point, m_BoundsMin, m_BoundsMax))
        return -1;
    uint32_t index = 0;
    for (size_t steps = 0; steps < m_CellTree.size(); ++steps) {
        const TreeNode& node = m_CellTree[index];
        if (node.IsLeaf())
            return static_cast<int>(node.secondChildOrPayload);
        const bool first = AxisComponent(point, node.GetAxis()) + node.planeOffset <= 0.0f;
        index = first ? node.GetFirstChild() : node.secondChildOrPayload;
        if (index == 0)
            return -1;
    }
    return -1;
}

// Cells map to matrix rows and targets to columns; a -1 in either table means the pair has no bit.
bool VisibilityData::IsVisible(int target, int cell) const
{
    if (target < 0 || cell < 0 || target >= m_TargetCount || cell >= m_CellCount)
        return false;
    const int32_t column = m_TargetToColumn[static_cast<size_t>(target)];
    const int32_t row = m_CellToRow[static_cast<size_t>(cell)];
    if (column < 0 || row < 0)
        return false;
    return GetMatrixBit(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

// Renderer-table indices serve as target indices, so entries at or past m_TargetCount count as not
// visible; an out-of-range cell counts every entry.
int VisibilityData::CountVisibleTargets(int cell) const
{
    const int count = GetRendererTargetCount();
    if (cell < 0 || cell >= m_CellCount)
        return count;
    int visible = 0;
    for (int target = 0; target < count; ++target)
        visible += IsVisible(target, cell) ? 1 : 0;
    return visible;
}

// outObjectIndices needs room for CountVisibleTargets(cell) values for the same cell; nothing else
// bounds the writes.
void VisibilityData::GetVisibleTargets(int cell, int32_t* outObjectIndices) const
{
    const int count = GetRendererTargetCount();
    const bool all = cell < 0 || cell >= m_CellCount;
    for (int target = 0; target < count; ++target) {
        if (all || IsVisible(target, cell))
            *outObjectIndices++ = m_RendererTable[static_cast<size_t>(target)];
    }
}

// Only a box with both corners inside the bounds is tested against the tree.
bool VisibilityData::IsBoxVisible(int cell, const Vector3f& boxMin, const Vector3f& boxMax) const
{
    if (cell < 0 || cell >= m_CellCount || m_CellTree.empty() || m_VolumeTree.empty())
        return true;
    if (!IsInside(boxMin, m_BoundsMin, m_BoundsMax) || !IsInside(boxMax, m_BoundsMin, m_BoundsMax))
        return true;
    // The walk takes a centre and a half extent: min (0,0,0) and max (2,4,6) give centre (1,2,3)
    // and extent (1,2,3).
    return IsVisibleInVolumeTree(cell, (boxMax + boxMin) * 0.5f, (boxMax - boxMin) * 0.5f);
}

// Depth-first walk from root 0 on an explicit stack. At a split, v is the box centre's signed
// distance past the plane. The second child is visited when the box reaches above the plane (v >
// -e) and the first when it reaches below (v < e); split 5, centre 4 and extent 2 give v = -1, so
// both sides are visited. The first leaf whose target is visible from the cell returns true; false
// means every reached leaf was hidden.
bool VisibilityData::IsVisibleInVolumeTree(int cell, const Vector3f& center, const Vector3f& extent) const
{
    uint32_t stack[kMaxWalkStack];
    int stackSize = 0;
    stack[stackSize++] = 0;
    size_t visits = 0;
    while (stackSize > 0) {
        if (++visits > m_VolumeTree.size())
            return true;   // a malformed tree that loops: stay on the safe side
        const TreeNode& node = m_VolumeTree[stack[--stackSize]];
        if (node.IsLeaf()) {
            if (IsVisible(static_cast<int>(node.secondChildOrPayload), cell))
                return true;
            continue;
        }
        const float v = AxisComponent(center, node.GetAxis()) + node.planeOffset;
        const float e = AxisComponent(extent, node.GetAxis());
        const uint32_t children[2] = {node.secondChildOrPayload, node.GetFirstChild()};
        const bool visit[2] = {v > -e, v < e};
        // The first child is pushed last so that it is visited first.
        for (int i = 0; i < 2; ++i) {
            // A child index of 0 means none, since the root can never be a child.
            if (!visit[i] || children[i] == 0)
                continue;
            if (stackSize == kMaxWalkStack)
                return true;
            stack[stackSize++] = children[i];
        }
    }
    return false;
}

} // namespace Velto
