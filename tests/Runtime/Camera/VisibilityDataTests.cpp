/*
 * Builds packed visibility blobs bit by bit and checks that VisibilityData decodes them, answers
 * cell, target and box queries, and rejects corrupt or truncated input, staying empty afterwards.
 * BitWriter packs fields least significant bit first. BlobSpec holds every header field, table,
 * code tree and spatial tree, with defaults forming a valid two-cell, two-target blob over a
 * 10-unit cube. Its Build writes them in the order the decoder reads them, so a test changes one
 * field to make its case. Decoded builds a blob and expects decoding to succeed.
 * SceneVisibilityTests then loads blobs into a scene and checks the corrupt-blob log and the
 * culling of static renderers by the camera's cell.
 */
#include "RenderTestSupport.h"

#include "Runtime/Camera/VisibilityData.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Writes values least significant bit first, as the reader takes them.
class BitWriter {
public:
    // A byte is appended each time the bit count reaches a byte boundary, so the buffer always
    // holds the bits written, rounded up to whole bytes. For example, Write(1, 1) then Write(2, 2)
    // gives the single byte 0b101.
    void Write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            if ((m_BitCount & 7) == 0)
                m_Bytes.push_back(0);
            if ((value >> i) & 1u)
                m_Bytes.back() |= static_cast<uint8_t>(1u << (m_BitCount & 7));
            ++m_BitCount;
        }
    }
    // The float's raw 32 bits are copied and written like any integer.
    void WriteFloat(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        Write(bits, 32);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_BitCount = 0;
};

// Leaves use only first. Inner nodes use both child indices, the axis and the split offset. The
// default trees write -5 for the split at x = 5.
struct TreeNodeSpec {
    bool leaf;
    uint32_t first;    // inner: first child; leaf: payload
    uint32_t second;   // inner: second child
    uint32_t axis;
    float offset;
};

// A blob of the packed format; each field can be changed by a test.
struct BlobSpec {
    uint32_t version = 5;
    // The bit width of the four size fields that follow. The huge cases raise it to 31 so
    // 0x7FFFFFFF fits.
    uint32_t valueWidth = 8;
    uint32_t width = 2;
    uint32_t height = 2;
    uint32_t targetCount = 2;
    uint32_t cellCount = 2;
    std::vector<int> cellToRow = {0, 1};
    std::vector<int> targetToColumn = {0, 1};
    // The bits per renderer table entry. Entries up to 2 need a width of 2.
    uint32_t tableWidth = 1;
    std::vector<uint32_t> rendererTable = {0, 1};
    // Each code tree: empty = absent; else its pre-order bits written by a function.
    std::function<void(BitWriter&)> codeTrees[3];
    // The matrix blocks as written after the trees.
    std::function<void(BitWriter&)> matrix;
    float bounds[6] = {0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f};
    // Split at x = 5: cell 0 / target 0 below, cell 1 / target 1 above.
    std::vector<TreeNodeSpec> cellTree = {{false, 1, 2, 0, -5.0f}, {true, 0, 0, 0, 0.0f}, {true, 1, 0, 0, 0.0f}};
    std::vector<TreeNodeSpec> volumeTree = {{false, 1, 2, 0, -5.0f}, {true, 0, 0, 0, 0.0f}, {true, 1, 0, 0, 0.0f}};
    // Overrides the written node counts when not -1.
    int64_t cellTreeCountOverride = -1;

    BlobSpec()
    {
        // Cell 0 sees target 0; cell 1 sees both: bits (0,0), (0,1), (1,1) of a 2x2 block.
        codeTrees[0] = [](BitWriter& w) {
            w.Write(0, 1);
            w.Write(13, 8);
        };
    }

    // The fields go out in the decoder's order: header, sizes and node counts, the row and column
    // tables (an absent -1 entry writes only a 0 presence bit), the renderer table, the code trees
    // and matrix blocks, the six bound floats, then the cell tree and volume tree nodes in array
    // order.
    std::vector<uint8_t> Build() const
    {
        BitWriter w;
        w.Write(0xABCD1234u, 32);
        w.Write(version, 16);
        w.Write(valueWidth, 5);
        for (uint32_t v : {width, height, targetCount, cellCount})
            w.Write(v, static_cast<int>(valueWidth));
        w.Write(static_cast<uint32_t>(rendererTable.size()), 32);
        w.Write(cellTreeCountOverride >= 0 ? static_cast<uint32_t>(cellTreeCountOverride)
                                           : static_cast<uint32_t>(cellTree.size()),
                32);
        w.Write(0, 32);
        w.Write(static_cast<uint32_t>(volumeTree.size()), 32);
        for (const std::vector<int>* table : {&cellToRow, &targetToColumn}) {
            w.Write(8, 5);
            for (int v : *table) {
                w.Write(v >= 0 ? 1 : 0, 1);
                if (v >= 0)
                    w.Write(static_cast<uint32_t>(v), 8);
            }
        }
        w.Write(tableWidth, 6);
        for (uint32_t v : rendererTable)
            w.Write(v, static_cast<int>(tableWidth));
        // The 64-bit product keeps the 0x7FFFFFFF x 0x7FFFFFFF case from overflowing here. The
        // code trees and matrix are written only when the matrix has at least one byte.
        if ((uint64_t(width) * height + 7) / 8 > 0) {
            for (const auto& tree : codeTrees) {
                w.Write(tree ? 1 : 0, 1);
                if (tree)
                    tree(w);
            }
            if (matrix)
                matrix(w);
        }
        for (float b : bounds)
            w.WriteFloat(b);
        for (const std::vector<TreeNodeSpec>* tree : {&cellTree, &volumeTree}) {
            for (const TreeNodeSpec& node : *tree) {
                w.Write(node.leaf ? 1 : 0, 1);
                if (node.leaf) {
                    w.Write(node.first, 32);
                    continue;
                }
                w.Write(node.first, 32);
                w.Write(node.second, 32);
                w.Write(node.axis, 2);
                w.WriteFloat(node.offset);
            }
        }
        return w.Bytes();
    }
};

// objects bounds the renderer table entries: with the default 2, an entry of 2 fails to decode.
// Any error text is shown on failure.
VisibilityData Decoded(const BlobSpec& spec, size_t objects = 2)
{
    VisibilityData data;
    const char* error = nullptr;
    EXPECT_TRUE(data.Decode(spec.Build(), objects, error)) << (error != nullptr ? error : "");
    return data;
}

// Points with x up to 5 fall in cell 0 and those above in cell 1. The cube's far corner (10, 10,
// 10) is inside, and points just beyond either x face give -1.
TEST(VisibilityDataTests, DecodesAndAnswersCellAndTargetQueries)
{
    const VisibilityData data = Decoded(BlobSpec());
    struct CellCase {
        Vector3f point;
        int cell;
    };
    const CellCase cells[] = {
        {{2.0f, 1.0f, 1.0f}, 0}, {{8.0f, 1.0f, 1.0f}, 1},   {{5.0f, 5.0f, 5.0f}, 0},
        {{10.0f, 10.0f, 10.0f}, 1}, {{10.001f, 5.0f, 5.0f}, -1}, {{-0.001f, 5.0f, 5.0f}, -1},
    };
    for (const CellCase& c : cells) {
        SCOPED_TRACE(testing::Message() << c.point.x);
        EXPECT_EQ(data.FindCell(c.point), c.cell);
    }
    EXPECT_TRUE(data.IsVisible(0, 0));
    EXPECT_FALSE(data.IsVisible(1, 0));
    EXPECT_TRUE(data.IsVisible(1, 1));
    // IsVisible takes the target first, then the cell. A target past targetCount is invisible,
    // while CountVisibleTargets for a cell out of range counts every target.
    EXPECT_FALSE(data.IsVisible(2, 1)) << "target out of range";
    EXPECT_EQ(data.CountVisibleTargets(0), 1);
    EXPECT_EQ(data.CountVisibleTargets(1), 2);
    EXPECT_EQ(data.CountVisibleTargets(7), 2) << "every target for a cell out of range";
    int32_t targets[2] = {-1, -1};
    // The array is filled with the indices of the targets the cell sees; cell 0 sees only target
    // 0.
    data.GetVisibleTargets(0, targets);
    EXPECT_EQ(targets[0], 0);
}

// A box is looked up in the volume tree and is visible if a target it touches is visible from the
// cell. A box reaching past the bounds, or a cell out of range, answers visible.
TEST(VisibilityDataTests, BoxesAreTestedAgainstTheVolumeTree)
{
    const VisibilityData data = Decoded(BlobSpec());
    struct BoxCase {
        const char* name;
        int cell;
        Vector3f min, max;
        bool visible;
    };
    const BoxCase cases[] = {
        {"left box from cell 0", 0, {1, 1, 1}, {2, 2, 2}, true},
        {"right box from cell 0", 0, {7, 1, 1}, {8, 2, 2}, false},
        {"right box from cell 1", 1, {7, 1, 1}, {8, 2, 2}, true},
        {"straddling box from cell 0", 0, {4, 1, 1}, {6, 2, 2}, true},
        {"box leaving the bounds", 0, {7, 1, 1}, {11, 2, 2}, true},
        {"cell out of range", 5, {7, 1, 1}, {8, 2, 2}, true},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(data.IsBoxVisible(c.cell, c.min, c.max), c.visible);
    }
}

TEST(VisibilityDataTests, AQuadrantCodeFillsTheQuadrantClippedToTheMatrix)
{
    // 3 x 5 matrix, decoded over a square of side 8: the first code of the
    // third tree fills quadrant 0 (its base-3 digit is the fourth, 1 x 27).
    BlobSpec spec;
    spec.width = 3;
    spec.height = 5;
    spec.targetCount = 3;
    spec.cellCount = 5;
    spec.cellToRow = {0, 1, 2, 3, 4};
    spec.targetToColumn = {0, 1, 2};
    spec.rendererTable = {0, 1, 2};
    spec.tableWidth = 2;
    // Removing the default tree leaves tree 2 as the only code tree. With 3 targets and 5 cells,
    // rows 0 to 3 fall in quadrant 0 and row 4 does not. objects is 3 to cover renderer table
    // entries up to 2.
    spec.codeTrees[0] = nullptr;
    spec.codeTrees[2] = [](BitWriter& w) {
        w.Write(0, 1);
        w.Write(27, 8);
    };
    spec.cellTree = {{true, 0, 0, 0, 0.0f}};
    spec.volumeTree.clear();
    const VisibilityData data = Decoded(spec, 3);
    for (int cell = 0; cell < 5; ++cell) {
        for (int target = 0; target < 3; ++target)
            EXPECT_EQ(data.IsVisible(target, cell), cell < 4) << "target " << target << " cell " << cell;
    }
    EXPECT_TRUE(data.IsBoxVisible(0, Vector3f(1, 1, 1), Vector3f(2, 2, 2))) << "no volume tree: visible";
}

TEST(VisibilityDataTests, CodeTreesWithInnerNodesAndTwoByTwoCodesAtTheMatrixEdge)
{
    // 3 x 3 matrix over a square of side 4. The 4x4 tree's only code (a leaf)
    // decodes quadrants 3 and 1 (digits 2 for quadrants 3 and 1, 0 for 2 and
    // 0: 2 + 2 x 9). The 2x2 tree has an inner root: a 1 bit leads to code 15
    // (all four cells), a 0 bit to code 4 (only (x, y + 1)). Quadrant 3 at
    // (2, 2) takes code 4, whose cell (2, 3) lies below the matrix; quadrant
    // 1 at (2, 0) takes code 15, whose cells in column 3 lie beyond the
    // matrix's right edge and must not spill into column 0 of the next row.
    struct Case {
        const char* name;
        std::vector<int> firstBits;   // the bit choosing each quadrant's 2x2 code
        std::vector<std::pair<int, int>> visible;   // (column, row)
    };
    const Case cases[] = {
        {"inner node: first child, then second", {0, 1}, {{2, 0}, {2, 1}}},
        {"inner node: first child twice", {1, 1}, {{2, 0}, {2, 1}, {2, 2}}},
        {"inner node: second child twice", {0, 0}, {{2, 1}}},
    };
    // Each case's bits are the matrix bits choosing, in turn, a 2x2 code from the inner-rooted
    // tree. Every expected cell lies in column 2, because cells that would land in column 3 or row
    // 3 must be dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlobSpec spec;
        spec.width = 3;
        spec.height = 3;
        spec.targetCount = 3;
        spec.cellCount = 3;
        spec.cellToRow = {0, 1, 2};
        spec.targetToColumn = {0, 1, 2};
        spec.rendererTable = {0, 1, 2};
        spec.tableWidth = 2;
        spec.codeTrees[0] = [](BitWriter& w) {
            w.Write(1, 1);   // inner root
            w.Write(0, 1);   // its first child: a leaf
            w.Write(15, 8);
            w.Write(0, 1);   // its second child: a leaf
            w.Write(4, 8);
        };
        spec.codeTrees[1] = [](BitWriter& w) {
            w.Write(0, 1);
            w.Write(2 + 2 * 9, 8);
        };
        const std::vector<int> bits = c.firstBits;
        // The bits are captured by value so the function holds its own copy for Build.
        spec.matrix = [bits](BitWriter& w) {
            for (int bit : bits)
                w.Write(static_cast<uint32_t>(bit), 1);
        };
        spec.cellTree = {{true, 0, 0, 0, 0.0f}};
        spec.volumeTree.clear();
        const VisibilityData data = Decoded(spec, 3);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const bool expected = std::find(c.visible.begin(), c.visible.end(), std::make_pair(column, row)) !=
                                      c.visible.end();
                EXPECT_EQ(data.IsVisible(column, row), expected) << "column " << column << " row " << row;
            }
        }
    }
}

// Rows written as absent leave both cells with no targets, so counts are 0 and even a box inside
// the bounds is invisible.
TEST(VisibilityDataTests, AbsentRowsMakeEveryQueryThroughThemInvisible)
{
    BlobSpec spec;
    spec.cellToRow = {-1, -1};
    const VisibilityData data = Decoded(spec);
    EXPECT_EQ(data.CountVisibleTargets(0), 0);
    EXPECT_EQ(data.CountVisibleTargets(1), 0);
    EXPECT_FALSE(data.IsBoxVisible(0, Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
}

// Each case changes one field of the valid default. Decoding must then fail, set an error, leave
// the data empty, and make FindCell return -1. For the out-of-range cases, compare row 2 and leaf
// 2 against a count of 2, column 7 against a width of 2, and renderer entry 2 against 2 objects.
TEST(VisibilityDataTests, CorruptBlobsLeaveNoData)
{
    struct CorruptCase {
        const char* name;
        std::function<void(BlobSpec&)> corrupt;
    };
    const CorruptCase cases[] = {
        {"version 4", [](BlobSpec& s) { s.version = 4; }},
        {"huge matrix", [](BlobSpec& s) {
             s.valueWidth = 31;
             s.width = 0x7FFFFFFF;
             s.height = 0x7FFFFFFF;
         }},
        {"huge cell count", [](BlobSpec& s) {
             s.valueWidth = 31;
             s.cellCount = 0x7FFFFFFF;
         }},
        {"huge node count", [](BlobSpec& s) { s.cellTreeCountOverride = 0xFFFFFFFF; }},
        {"513-node code tree", [](BlobSpec& s) {
             s.codeTrees[1] = [](BitWriter& w) {
                 // A left spine of 256 inner nodes: 513 nodes with their leaves.
                 for (int i = 0; i < 256; ++i)
                     w.Write(1, 1);
                 for (int i = 0; i < 257; ++i) {
                     w.Write(0, 1);
                     w.Write(0, 8);
                 }
             };
         }},
        {"child out of range", [](BlobSpec& s) { s.cellTree[0].second = 3; }},
        {"volume child out of range", [](BlobSpec& s) { s.volumeTree[0].first = 9; }},
        {"inner node with leaf axis", [](BlobSpec& s) { s.cellTree[0].axis = 3; }},
        {"cell leaf out of range", [](BlobSpec& s) { s.cellTree[2].first = 2; }},
        {"target leaf out of range", [](BlobSpec& s) { s.volumeTree[2].first = 5; }},
        {"renderer table entry out of range", [](BlobSpec& s) { s.rendererTable[1] = 2; s.tableWidth = 2; }},
        {"row out of range", [](BlobSpec& s) { s.cellToRow[1] = 2; }},
        {"column out of range", [](BlobSpec& s) { s.targetToColumn[0] = 7; }},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlobSpec spec;
        c.corrupt(spec);
        VisibilityData data;
        const char* error = nullptr;
        EXPECT_FALSE(data.Decode(spec.Build(), 2, error));
        EXPECT_NE(error, nullptr);
        EXPECT_TRUE(data.IsEmpty());
        EXPECT_EQ(data.FindCell(Vector3f(2, 1, 1)), -1);
    }
}

// Every prefix shorter than the full blob, including length 0, must fail and leave the data empty.
TEST(VisibilityDataTests, EveryTruncationFailsCleanly)
{
    const std::vector<uint8_t> blob = BlobSpec().Build();
    for (size_t length = 0; length < blob.size(); ++length) {
        SCOPED_TRACE(length);
        VisibilityData data;
        const char* error = nullptr;
        EXPECT_FALSE(data.Decode(std::span<const uint8_t>(blob.data(), length), 2, error));
        EXPECT_TRUE(data.IsEmpty());
    }
}

TEST(VisibilityDataTests, TreeWalksStopOnLoopingTrees)
{
    // A node that is its own child: the walks end after as many steps as
    // there are nodes (a box walk then answers visible, the safe side).
    BlobSpec spec;
    // Both nodes name node 1 as both children, so a walk never reaches a leaf.
    spec.cellTree = {{false, 1, 1, 0, -5.0f}, {false, 1, 1, 1, -5.0f}};
    spec.volumeTree = {{false, 1, 1, 0, -5.0f}, {false, 1, 1, 1, -5.0f}};
    const VisibilityData data = Decoded(spec);
    EXPECT_EQ(data.FindCell(Vector3f(2, 1, 1)), -1);
    EXPECT_TRUE(data.IsBoxVisible(0, Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
}

// ---- The scene's use of the data ----

class SceneVisibilityTests : public Testing::SceneTest {};

// The blob's root names child 3 of a three-node tree. The error surfaces when the scene activates,
// must be logged exactly once, and leaves no data, so FindPVSCell returns -1.
TEST_F(SceneVisibilityTests, ACorruptBlobLogsOnceAndLeavesTheLevelWithoutData)
{
    BlobSpec spec;
    spec.cellTree[0].second = 3;
    GetTestScene().SetVisibilityData(spec.Build(), {});
    Testing::ConsoleCapture capture;
    GetTestScene().ActivateAfterLoad(0);
    EXPECT_FALSE(GetTestScene().HasVisibilityData());
    const std::string text = capture.Text();
    const size_t first = text.find("visibility data is corrupt");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("visibility data is corrupt", first + 1), std::string::npos) << "one line";
    EXPECT_EQ(GetTestScene().FindPVSCell(Vector3f(2, 1, 1)), -1);
}

// left and right become renderer table entries 0 and 1, and moving is not in the table, so the
// data never culls it. Lowering the bounds' min z to -30 puts both the camera at z 5 and the
// renderers at z -20 inside the data.
TEST_F(SceneVisibilityTests, StaticRenderersAreCulledByTheCameraCell)
{
    Testing::TestRenderer& left = NewRenderer(Vector3f(2.0f, 1.0f, -20.0f));
    Testing::TestRenderer& right = NewRenderer(Vector3f(8.0f, 1.0f, -20.0f));
    Testing::TestRenderer& moving = NewRenderer(Vector3f(0.0f, 1.0f, -20.0f));
    UpdateQueuedRenderers();
    BlobSpec spec;
    spec.bounds[2] = -30.0f;
    GetTestScene().SetVisibilityData(spec.Build(), {PPtr<Renderer>(&left), PPtr<Renderer>(&right)});
    GetTestScene().ActivateAfterLoad(0);
    ASSERT_TRUE(GetTestScene().HasVisibilityData());

    float offsets[kCullingLayerCount] = {};
    CullResults results;
    Culler::RegisterResults(results);
    std::vector<VisibleNode*> visible;
    // Builds a world-to-clip matrix at the position, culls with or without the PVS, and returns
    // the renderer of each visible node.
    auto cullFrom = [&](const Vector3f& position, bool usePVS) {
        const Matrix4x4f worldToClip = Testing::MakeWorldToClip(position, 0.0f, 0.3f, 1000.0f);
        Culler::Cull(results, position, worldToClip, ~0u, offsets, nullptr, visible, usePVS, 1);
        std::vector<BaseRenderer*> renderers;
        for (VisibleNode* node : visible)
            renderers.push_back(node->sceneNode->renderer);
        return renderers;
    };
    using testing::UnorderedElementsAre;
    // From cell 0 the renderer behind target 1 (right) is culled. From cell 1 both targets are
    // seen.
    EXPECT_THAT(cullFrom(Vector3f(2.0f, 1.0f, 5.0f), true), UnorderedElementsAre(&left, &moving)) << "cell 0";
    EXPECT_THAT(cullFrom(Vector3f(8.0f, 1.0f, 5.0f), true), UnorderedElementsAre(&left, &right, &moving)) << "cell 1";
    EXPECT_THAT(cullFrom(Vector3f(2.0f, 1.0f, 50.0f), true), UnorderedElementsAre(&left, &right, &moving))
        << "outside the data: every static renderer is frustum-tested";
    EXPECT_THAT(cullFrom(Vector3f(2.0f, 1.0f, 5.0f), false), UnorderedElementsAre(&left, &right, &moving));
    Culler::UnregisterResults(results);
}

} // namespace
} // namespace Velto
