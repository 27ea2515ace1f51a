#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Velto {

// A level's precomputed visibility: the space the camera may be in is cut
// into view cells (a kd tree over the data's bounds), and a bit matrix says
// for each cell which static renderers and which volumes of space (a second
// kd tree, for moving renderers) can be seen from it. Decoded once from the
// level's packed bit stream; queries allocate nothing. Main thread.
//
// The stream comes from a file and is checked as it is read: every count is
// checked against what the stream can hold before anything is allocated,
// every tree index, leaf payload and table value must lie in range, code
// trees hold at most 512 nodes, and every tree walk stops after as many
// steps as the tree has nodes. A stream that fails any check decodes to
// nothing.
class VisibilityData {
public:
    // Tree node: word 0 holds the axis in its top two bits (0 x, 1 y, 2 z,
    // 3 leaf) and the first child in the low 30 bits; word 1 the second
    // child or a leaf's payload; offset is the negated split coordinate.
    // Child 0 means none (node 0 is the root).
    struct TreeNode {
        uint32_t axisAndFirstChild;
        uint32_t secondChildOrPayload;
        float planeOffset;

        uint32_t GetAxis() const { return axisAndFirstChild >> 30; }
        uint32_t GetFirstChild() const { return axisAndFirstChild & 0x3FFFFFFFu; }
        bool IsLeaf() const { return GetAxis() == 3; }
    };

    static constexpr int kVersion = 5;
    static constexpr int kMaxCodeTreeNodes = 512;

    // Decodes a packed stream; false (with the reason in outError) when it is
    // malformed, leaving this empty. objectCount is the number of objects the
    // renderer table may point at.
    bool Decode(std::span<const uint8_t> data, size_t objectCount, const char*& outError);
    void Clear();
    bool IsEmpty() const { return m_CellTree.empty(); }

    // The cell holding the point; -1 without cells or outside the bounds.
    int FindCell(const Vector3f& point) const;
    // The matrix bit of a target seen from a cell; false out of range or
    // without a row or column.
    bool IsVisible(int target, int cell) const;
    // Renderer targets seen from the cell (all of them for a cell out of
    // range): their count, or their renderer-table values appended in order.
    int CountVisibleTargets(int cell) const;
    void GetVisibleTargets(int cell, int32_t* outObjectIndices) const;
    // Whether a moving box may be seen from the cell; true when the cell is
    // out of range, a tree is missing or the box reaches outside the bounds.
    bool IsBoxVisible(int cell, const Vector3f& boxMin, const Vector3f& boxMax) const;

    int GetCellCount() const { return m_CellCount; }
    int GetTargetCount() const { return m_TargetCount; }
    int GetRendererTargetCount() const { return static_cast<int>(m_RendererTable.size()); }
    const Vector3f& GetBoundsMin() const { return m_BoundsMin; }
    const Vector3f& GetBoundsMax() const { return m_BoundsMax; }

private:
    bool IsVisibleInVolumeTree(int cell, const Vector3f& center, const Vector3f& extent) const;
    bool GetMatrixBit(uint32_t column, uint32_t row) const;

    Vector3f m_BoundsMin{0.0f, 0.0f, 0.0f};
    Vector3f m_BoundsMax{0.0f, 0.0f, 0.0f};
    int32_t m_TargetCount = 0;
    int32_t m_CellCount = 0;
    uint32_t m_MatrixWidth = 0;
    uint32_t m_MatrixHeight = 0;
    std::vector<int32_t> m_CellToRow;
    std::vector<int32_t> m_TargetToColumn;
    std::vector<TreeNode> m_CellTree;
    std::vector<TreeNode> m_VolumeTree;
    std::vector<int32_t> m_RendererTable;
    std::vector<uint8_t> m_Matrix;
};

} // namespace Velto
