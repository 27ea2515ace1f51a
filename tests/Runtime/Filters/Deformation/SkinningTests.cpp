// The skinning kernels (vector form against the scalar reference, and the
// reference against a plain double-precision formula) and the CPU skinning
// job (palette, kernel or portable loop, bounds, bad input).
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Deformation/SkinningKernels.h"
#include "Runtime/Filters/Mesh/MeshTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Output buffers get this byte and kGuardBytes of padding past the vertices, so any write beyond
// count x stride alters a guard byte.
constexpr uint8_t kGuardByte = 0xCD;
constexpr size_t kGuardBytes = 64;

// One kernel configuration: bones per vertex, which fields are transformed, and how many 4-byte
// words are copied unchanged after the position or normal.
struct Layout {
    int bones;
    SkinVertexKind kind;
    int words;
};

// Builds 3 bone counts x 3 kinds x kMaxSkinningCopiedWords word counts; the tests that loop over
// these expect both a vector and a scalar kernel for each.
std::vector<Layout> AllLayouts()
{
    std::vector<Layout> layouts;
    for (int bones : {1, 2, 4})
        for (SkinVertexKind kind :
             {SkinVertexKind::Position, SkinVertexKind::PositionNormal, SkinVertexKind::PositionNormalTangent})
            for (int words = 1; words <= kMaxSkinningCopiedWords; ++words)
                layouts.push_back({bones, kind, words});
    return layouts;
}

std::string Describe(const Layout& layout, int count)
{
    // Indexed by static_cast<int>(kind), so the names line up only if the kinds convert to 0, 1
    // and 2 in this order.
    static const char* const kKinds[] = {"positions", "normals", "tangents"};
    return std::to_string(layout.bones) + " bones, " + kKinds[static_cast<int>(layout.kind)] + ", " +
           std::to_string(layout.words * 4) + " copied bytes, " + std::to_string(count) + " vertices";
}

// Only the top three rows are randomised, so the bottom row keeps the identity's 0, 0, 0, 1 and
// every matrix is affine.
Matrix4x4f RandomAffine(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Matrix4x4f m = Matrix4x4f::identity;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = value(random);
    return m;
}

// Random vertices of a layout: floats for the transformed fields, raw words
// (a NaN pattern and an integer among them) for the copied block.
std::vector<uint8_t> RandomVertices(const Layout& layout, int count, std::mt19937& random)
{
    const int stride = GetSkinningKernelStride(layout.kind, layout.words);
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * count);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    // Every 4-byte word first gets a random float; the copied block is then overwritten with fixed
    // raw words, so kernels must move those as bits rather than as floats.
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const float f = value(random);
        std::memcpy(&bytes[i], &f, 4);
    }
    // The copied block follows the position (12 bytes) or the position and normal (24 bytes).
    const int copyOffset = layout.kind == SkinVertexKind::Position ? 12 : 24;
    for (int k = 0; k < count; ++k) {
        const uint32_t words[kMaxSkinningCopiedWords] = {0x7FC00123u, 0x12345678u, 0xFFFFFFFFu, 0x00000001u,
                                                         0xFF800000u};
        std::memcpy(&bytes[static_cast<size_t>(k) * stride + copyOffset], words, 4u * layout.words);
    }
    return bytes;
}

// Each record is InfluenceSize(bones) bytes: one bone index for a single bone, otherwise the
// weights followed by the indices. Indices lie in [0, boneCount) and weights in [0, 1) are not
// normalised.
std::vector<uint8_t> RandomInfluences(int bones, int count, int boneCount, std::mt19937& random)
{
    std::vector<uint8_t> bytes(InfluenceSize(bones) * count);
    std::uniform_int_distribution<int32_t> bone(0, boneCount - 1);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    for (int k = 0; k < count; ++k) {
        uint8_t* record = &bytes[InfluenceSize(bones) * k];
        if (bones == 1) {
            const int32_t index = bone(random);
            std::memcpy(record, &index, 4);
            continue;
        }
        for (int i = 0; i < bones; ++i) {
            const float w = weight(random);
            const int32_t index = bone(random);
            std::memcpy(record + 4 * i, &w, 4);
            std::memcpy(record + 4 * bones + 4 * i, &index, 4);
        }
    }
    return bytes;
}

// The plain formula in double precision: sum of w_i * (P[b_i] * v).
void ReferenceSkin(const Layout& layout, const std::vector<Matrix4x4f>& palette, const uint8_t* in,
                   const uint8_t* influence, double outPosition[3], double outNormal[3], double outTangent[3])
{
    // A single bone gets weight 1; otherwise the weights come from the record, and the slots past
    // bones stay unused.
    double weights[4] = {1, 0, 0, 0};
    int32_t indices[4] = {};
    if (layout.bones == 1) {
        std::memcpy(indices, influence, 4);
    } else {
        float w[4];
        std::memcpy(w, influence, 4u * layout.bones);
        std::memcpy(indices, influence + 4 * layout.bones, 4u * layout.bones);
        for (int i = 0; i < layout.bones; ++i)
            weights[i] = w[i];
    }
    const int copyOffset = layout.kind == SkinVertexKind::Position ? 12 : 24;
    // The tangent follows the copied block; with normals and 2 words it starts at 24 + 8 = 32.
    const int tangentOffset = copyOffset + layout.words * 4;
    float v[3], n[3] = {}, t[3] = {};
    std::memcpy(v, in, 12);
    if (layout.kind != SkinVertexKind::Position)
        std::memcpy(n, in + 12, 12);
    if (layout.kind == SkinVertexKind::PositionNormalTangent)
        std::memcpy(t, in + tangentOffset, 12);
    // Each output component adds the matrix's translation column Get(r, 3) for positions only,
    // while normals and tangents use the 3x3 part. Sums are accumulated in double and weighted per
    // bone.
    for (int r = 0; r < 3; ++r) {
        outPosition[r] = outNormal[r] = outTangent[r] = 0.0;
        for (int i = 0; i < layout.bones; ++i) {
            const Matrix4x4f& m = palette[static_cast<size_t>(indices[i])];
            double p = m.Get(r, 3), nn = 0, tt = 0;
            for (int c = 0; c < 3; ++c) {
                p += static_cast<double>(m.Get(r, c)) * v[c];
                nn += static_cast<double>(m.Get(r, c)) * n[c];
                tt += static_cast<double>(m.Get(r, c)) * t[c];
            }
            outPosition[r] += weights[i] * p;
            outNormal[r] += weights[i] * nn;
            outTangent[r] += weights[i] * tt;
        }
    }
}

float Axis(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Relative to the size of the vector's terms (cancellation near zero would
// make a per-component relative test meaningless).
::testing::AssertionResult Close(float actual, double expected, double scale, double tolerance)
{
    // Passes when |actual - expected| <= tolerance * max(1, scale); for example, scale 100 with
    // tolerance 1e-5 allows an error of 1e-3.
    if (std::fabs(actual - expected) <= tolerance * std::max(1.0, scale))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " instead of " << expected;
}

struct KernelRun {
    std::vector<uint8_t> output;
    bool guardIntact = true;
};

KernelRun RunKernel(const Layout& layout, bool vector, const std::vector<Matrix4x4f>& palette,
                    const std::vector<uint8_t>& vertices, const std::vector<uint8_t>& influences, int count)
{
    // Runs the kernel over the whole vertex buffer, from its start to start + size, into a copy
    // padded with guard bytes. It records whether the padding survived and then trims it off. The
    // palette goes in as the first matrix's floats, so the kernel reads the matrices as contiguous
    // data.
    const SkinningKernel kernel = GetSkinningKernel(layout.bones, layout.kind, layout.words, vector);
    const size_t bytes = vertices.size();
    std::vector<uint8_t> destination(bytes + kGuardBytes, kGuardByte);
    kernel(palette[0].m_Data, vertices.data(), vertices.data() + bytes,
           influences.data(), destination.data());
    KernelRun run;
    for (size_t i = bytes; i < destination.size(); ++i)
        run.guardIntact = run.guardIntact && destination[i] == kGuardByte;
    destination.resize(bytes);
    run.output = std::move(destination);
    return run;
}

// ---- Kernels ----

TEST(SkinningKernelsTests, TheVectorFormAgreesWithTheScalarReferenceInEveryLayout)
{
    std::mt19937 random(7);
    std::vector<Matrix4x4f> palette;
    for (int i = 0; i < 8; ++i)
        palette.push_back(RandomAffine(random));
    for (const Layout& layout : AllLayouts()) {
        for (int count : {0, 1, 2, 3, 17}) {
            SCOPED_TRACE(Describe(layout, count));
            const std::vector<uint8_t> vertices = RandomVertices(layout, count, random);
            // Influences are made for at least one vertex, so the buffer is never empty even when
            // count is 0.
            const std::vector<uint8_t> influences = RandomInfluences(layout.bones, std::max(count, 1), 8, random);
            const KernelRun scalar = RunKernel(layout, false, palette, vertices, influences, count);
            const KernelRun vector = RunKernel(layout, true, palette, vertices, influences, count);
            EXPECT_TRUE(scalar.guardIntact) << "the scalar form wrote past count x stride";
            EXPECT_TRUE(vector.guardIntact) << "the vector form wrote past count x stride";
            const int stride = GetSkinningKernelStride(layout.kind, layout.words);
            const int copyOffset = layout.kind == SkinVertexKind::Position ? 12 : 24;
            for (int k = 0; k < count; ++k) {
                const size_t base = static_cast<size_t>(k) * stride;
                for (int offset = 0; offset < stride; offset += 4) {
                    // Copied words are the block after position or normal and, with tangents, the
                    // stride's last word (tangent w). These must match the input bits, while
                    // transformed floats need only agree within 1e-5 relative to the scalar value.
                    const bool copied = (offset >= copyOffset && offset < copyOffset + layout.words * 4) ||
                                        (layout.kind == SkinVertexKind::PositionNormalTangent && offset == stride - 4);
                    const uint8_t* s = &scalar.output[base + offset];
                    const uint8_t* v = &vector.output[base + offset];
                    if (copied) {
                        EXPECT_EQ(std::memcmp(v, &vertices[base + offset], 4), 0) << "copied word at " << offset;
                        EXPECT_EQ(std::memcmp(s, &vertices[base + offset], 4), 0) << "copied word at " << offset;
                    } else {
                        EXPECT_TRUE(Close(ReadFloat(v), ReadFloat(s), std::fabs(ReadFloat(s)), 1e-5))
                            << "vertex " << k << " offset " << offset;
                    }
                }
            }
        }
    }
}

// The AVX blend of the vector forms (where the processor has it) gives the
// SSE form's bytes exactly, and so does the scalar reference: the same
// multiplies and adds per lane in the same order.
TEST(SkinningKernelsTests, TheAVXAndSSEBlendsAndTheScalarReferenceGiveTheSameBytes)
{
    std::mt19937 random(11);
    std::vector<Matrix4x4f> palette;
    for (int i = 0; i < 30; ++i)
        palette.push_back(RandomAffine(random));
    for (const Layout& layout : AllLayouts()) {
        for (int count : {0, 1, 2, 3, 17, 200}) {
            SCOPED_TRACE(Describe(layout, count));
            const std::vector<uint8_t> vertices = RandomVertices(layout, count, random);
            const std::vector<uint8_t> influences = RandomInfluences(layout.bones, std::max(count, 1), 30, random);
            // AVX is allowed for the first run, disallowed for the SSE run, then allowed again so
            // later tests run with it allowed.
            AllowAVXSkinning(true);
            const KernelRun wide = RunKernel(layout, true, palette, vertices, influences, count);
            AllowAVXSkinning(false);
            const KernelRun narrow = RunKernel(layout, true, palette, vertices, influences, count);
            AllowAVXSkinning(true);
            const KernelRun scalar = RunKernel(layout, false, palette, vertices, influences, count);
            EXPECT_TRUE(wide.guardIntact) << "the AVX form wrote past count x stride";
            EXPECT_TRUE(narrow.guardIntact) << "the SSE form wrote past count x stride";
            // Whole-buffer byte equality, with no tolerance, over counts up to 200 and a 30-matrix
            // palette.
            EXPECT_TRUE(wide.output == narrow.output) << "AVX and SSE differ";
            EXPECT_TRUE(scalar.output == narrow.output) << "the scalar reference and SSE differ";
        }
    }
}

TEST(SkinningKernelsTests, TheScalarReferenceComputesTheWeightedBoneTransform)
{
    std::mt19937 random(11);
    std::vector<Matrix4x4f> palette;
    for (int i = 0; i < 5; ++i)
        palette.push_back(RandomAffine(random));
    for (const Layout& layout : AllLayouts()) {
        SCOPED_TRACE(Describe(layout, 9));
        const std::vector<uint8_t> vertices = RandomVertices(layout, 9, random);
        const std::vector<uint8_t> influences = RandomInfluences(layout.bones, 9, 5, random);
        // Compared against ReferenceSkin with scale 100, so each component may be off by up to
        // 1e-3.
        const KernelRun run = RunKernel(layout, false, palette, vertices, influences, 9);
        const int stride = GetSkinningKernelStride(layout.kind, layout.words);
        // The normal sits at byte 12 and the tangent after the copied block.
        const int tangentOffset = (layout.kind == SkinVertexKind::Position ? 12 : 24) + layout.words * 4;
        for (int k = 0; k < 9; ++k) {
            const uint8_t* in = &vertices[static_cast<size_t>(k) * stride];
            const uint8_t* out = &run.output[static_cast<size_t>(k) * stride];
            double position[3], normal[3], tangent[3];
            ReferenceSkin(layout, palette, in, &influences[InfluenceSize(layout.bones) * k], position, normal,
                          tangent);
            for (int r = 0; r < 3; ++r) {
                EXPECT_TRUE(Close(ReadFloat(out + 4 * r), position[r], 100.0, 1e-5));
                if (layout.kind != SkinVertexKind::Position) {
                    EXPECT_TRUE(Close(ReadFloat(out + 12 + 4 * r), normal[r], 100.0, 1e-5));
                }
                if (layout.kind == SkinVertexKind::PositionNormalTangent) {
                    EXPECT_TRUE(Close(ReadFloat(out + tangentOffset + 4 * r), tangent[r], 100.0, 1e-5));
                }
            }
        }
    }
}

// One vertex (position, normal, 2 copied words, tangent) through a kernel of
// the given bones with the given influence record.
struct VertexCase {
    const char* name;
    int bones;
    std::vector<Matrix4x4f> palette;
    std::vector<uint8_t> influence;
    float expected[10];   // position, normal, tangent xyzw
};

std::vector<uint8_t> Influence2(float w0, float w1, int32_t b0, int32_t b1)
{
    BoneInfluence2 record;
    record.weight[0] = w0;
    record.weight[1] = w1;
    record.boneIndex[0] = b0;
    record.boneIndex[1] = b1;
    std::vector<uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

std::vector<uint8_t> Influence4(std::initializer_list<float> weights, std::initializer_list<int32_t> bones)
{
    BoneInfluence record;
    std::copy(weights.begin(), weights.end(), record.weight);
    std::copy(bones.begin(), bones.end(), record.boneIndex);
    std::vector<uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Scale2()
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    return m;
}

TEST(SkinningKernelsTests, KnownBoneSetupsMoveAVertexAsExpected)
{
    const Matrix4x4f id = Matrix4x4f::identity;
    const std::vector<uint8_t> bone0 = {0, 0, 0, 0};
    // For example, half and half averages (1+2, 2, 3) and (1, 2+4, 3) into (2, 4, 3). Translations
    // leave the normal and tangent alone, and tangent w stays -1 in every case.
    const VertexCase cases[] = {
        {"identity, one bone", 1, {id}, bone0, {1, 2, 3, 0, 1, 0, 1, 0, 0, -1}},
        {"half and half between two translations", 2, {Translate(2, 0, 0), Translate(0, 4, 0)},
         Influence2(0.5f, 0.5f, 0, 1), {2, 4, 3, 0, 1, 0, 1, 0, 0, -1}},
        {"weights 1 and 1 on identities double everything but w", 2, {id, id}, Influence2(1, 1, 0, 1),
         {2, 4, 6, 0, 2, 0, 2, 0, 0, -1}},
        {"scale 2 doubles normals and tangents", 1, {Scale2()}, bone0, {2, 4, 6, 0, 2, 0, 2, 0, 0, -1}},
        {"four equal indices summing to 1 act as one bone", 4, {id, Translate(1, 1, 1)},
         Influence4({0.25f, 0.25f, 0.25f, 0.25f}, {1, 1, 1, 1}), {2, 3, 4, 0, 1, 0, 1, 0, 0, -1}},
    };
    for (const VertexCase& c : cases) {
        SCOPED_TRACE(c.name);
        struct Record {
            // The record is 12 + 12 + 8 + 16 = 48 bytes, the stride for normals, tangents and 2
            // copied words, so [&in, &in + 1) covers exactly one vertex.
            float position[3] = {1, 2, 3};
            float normal[3] = {0, 1, 0};
            // Raw words that must come out with the same bits.
            uint32_t copied[2] = {0x7F800001u, 42u};
            float tangent[4] = {1, 0, 0, -1};
        } in, out;
        for (const bool vector : {false, true}) {
            const SkinningKernel kernel =
                GetSkinningKernel(c.bones, SkinVertexKind::PositionNormalTangent, 2, vector);
            kernel(c.palette[0].m_Data, &in, &in + 1, c.influence.data(), &out);
            const float actual[] = {out.position[0], out.position[1], out.position[2], out.normal[0],
                                    out.normal[1],   out.normal[2],   out.tangent[0],  out.tangent[1],
                                    out.tangent[2],  out.tangent[3]};
            for (int i = 0; i < 10; ++i)
                EXPECT_NEAR(actual[i], c.expected[i], 1e-5f) << (vector ? "vector" : "scalar") << " value " << i;
            EXPECT_EQ(std::memcmp(out.copied, in.copied, sizeof(in.copied)), 0);
        }
    }
}

TEST(SkinningKernelsTests, TwoAndFourCopiedWordsGiveTheExportedStemsAndOneToFiveHaveKernels)
{
    // Bone counts other than 1, 2 or 4, zero copied words, and more than kMaxSkinningCopiedWords
    // words have no kernel and give nullptr.
    EXPECT_EQ(GetSkinningKernel(3, SkinVertexKind::Position, 2, true), nullptr);
    EXPECT_EQ(GetSkinningKernel(0, SkinVertexKind::PositionNormal, 2, false), nullptr);
    EXPECT_EQ(GetSkinningKernel(1, SkinVertexKind::Position, 0, true), nullptr);
    EXPECT_EQ(GetSkinningKernel(2, SkinVertexKind::PositionNormal, kMaxSkinningCopiedWords + 1, true), nullptr);
    EXPECT_EQ(GetSkinningKernel(4, SkinVertexKind::PositionNormalTangent, 4, true), &s_SkinVertices4Bones_Tangents_Copy4Ints_SSE);
    EXPECT_EQ(GetSkinningKernel(1, SkinVertexKind::Position, 2, false), &s_SkinVertices_NoNormals_Scalar);
    EXPECT_EQ(GetSkinningKernel(2, SkinVertexKind::PositionNormal, 2, true), &s_SkinVertices2Bones_SSE);
    for (const Layout& layout : AllLayouts()) {
        SCOPED_TRACE(Describe(layout, 0));
        EXPECT_NE(GetSkinningKernel(layout.bones, layout.kind, layout.words, true), nullptr);
        EXPECT_NE(GetSkinningKernel(layout.bones, layout.kind, layout.words, false), nullptr);
    }
    // Stride is 12 for the position, plus 12 with normals, plus 4 x words, plus 16 with tangents:
    // 12 + 8 = 20, 24 + 12 = 36, and 24 + 16 + 16 = 56.
    EXPECT_EQ(GetSkinningKernelStride(SkinVertexKind::Position, 2), 20);
    EXPECT_EQ(GetSkinningKernelStride(SkinVertexKind::PositionNormal, 3), 36);
    EXPECT_EQ(GetSkinningKernelStride(SkinVertexKind::PositionNormalTangent, 4), 56);
}

// ---- The skinning job ----

// A job over vertices in the engine's interleaved layout: position, normal
// (when normals), colour and uv0 (copySize bytes, here 4 + 8 = 12 or uv0
// alone, 8), tangent (when tangents).
struct JobFixture {
    std::vector<Matrix4x4f> bones;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> influences;
    std::vector<uint8_t> output;
    SkinningJob job;

    // Builds boneCount random bone and bind-pose matrices, random vertex floats, influences for at
    // least one vertex, and an output buffer with guard padding, then points the job at them. The
    // job holds raw pointers into this fixture's vectors, so a copied fixture must re-point them
    // at its own data, as the tests do.
    JobFixture(int boneCount, int bonesPerVertex, bool normals, bool tangents, int copySize, int vertexCount,
               unsigned seed)
    {
        std::mt19937 random(seed);
        for (int i = 0; i < boneCount; ++i) {
            bones.push_back(RandomAffine(random));
            bindPoses.push_back(RandomAffine(random));
        }
        const int copyOffset = normals ? 24 : 12;
        // For example, normals, 8 copied bytes and tangents give 24 + 8 + 16 = 48.
        const int stride = copyOffset + copySize + (tangents ? 16 : 0);
        vertices.resize(static_cast<size_t>(stride) * vertexCount);
        std::uniform_real_distribution<float> value(-5.0f, 5.0f);
        for (size_t i = 0; i < vertices.size(); i += 4) {
            const float f = value(random);
            std::memcpy(&vertices[i], &f, 4);
        }
        influences = RandomInfluences(bonesPerVertex, std::max(vertexCount, 1), boneCount, random);
        output.assign(vertices.size() + kGuardBytes, kGuardByte);
        job.rootMatrix = RandomAffine(random);
        job.boneMatrices = bones.data();
        job.bindPoses = bindPoses.data();
        job.bonesPerVertex = bonesPerVertex;
        job.influences = influences.data();
        job.boneCount = boneCount;
        job.inVertices = vertices.data();
        job.outVertices = output.data();
        // Input and output share one stride, so the output buffer is the input size plus the
        // guard.
        job.inStride = job.outStride = stride;
        job.copyOffset = copyOffset;
        job.copySize = copySize;
        job.normalOffset = 12;
        job.tangentOffset = copyOffset + copySize;
        job.skinNormals = normals;
        job.skinTangents = tangents;
        job.vertexCount = vertexCount;
    }
    // True when no byte past the vertex data has changed.
    bool GuardIntact() const
    {
        for (size_t i = vertices.size(); i < output.size(); ++i)
            if (output[i] != kGuardByte)
                return false;
        return true;
    }
    // The position is the first 12 bytes of each output vertex.
    Vector3f OutPosition(int k) const
    {
        Vector3f p;
        std::memcpy(&p, &output[static_cast<size_t>(k) * job.outStride], sizeof(p));
        return p;
    }
};

TEST(SkinningJobTests, ThirtyBonesOnTheStackAndThirtyOneOnTheHeapGiveTheSameVertices)
{
    // The palette moves from the stack to the heap between 30 and 31 bones.
    EXPECT_FALSE(IsSkinningPaletteOnHeap(30));
    EXPECT_TRUE(IsSkinningPaletteOnHeap(31));
    JobFixture stack(31, 4, true, true, 8, 50, 3);
    stack.job.boneCount = 30;   // indices below 30 only: the 31st bone unused
    for (size_t k = 0; k < 50; ++k) {
        BoneInfluence record;
        std::memcpy(&record, &stack.influences[k * sizeof(record)], sizeof(record));
        // Folding every index into 0..29 makes both jobs read the same matrices, so the 30-bone
        // and 31-bone runs must write identical bytes.
        for (int32_t& index : record.boneIndex)
            index %= 30;
        std::memcpy(&stack.influences[k * sizeof(record)], &record, sizeof(record));
    }
    // The copy duplicates the vectors, but its job still points at stack's buffers until the lines
    // below re-point it.
    JobFixture heap = stack;
    heap.job.boneMatrices = heap.bones.data();
    heap.job.bindPoses = heap.bindPoses.data();
    heap.job.influences = heap.influences.data();
    heap.job.inVertices = heap.vertices.data();
    heap.job.outVertices = heap.output.data();
    heap.job.boneCount = 31;
    ASSERT_TRUE(RunSkinningJob(stack.job));
    ASSERT_TRUE(RunSkinningJob(heap.job));
    EXPECT_EQ(stack.output, heap.output);
    EXPECT_TRUE(heap.GuardIntact());
}

TEST(SkinningJobTests, BoundsEqualTheBoxOfTheDeformedPositionsAndDoNotChangeTheVertices)
{
    for (int bonesPerVertex : {1, 2, 4}) {
        for (const bool tangents : {false, true}) {
            SCOPED_TRACE(std::to_string(bonesPerVertex) + (tangents ? " bones with tangents" : " bones"));
            JobFixture without(6, bonesPerVertex, true, tangents, 8, 33, 5);
            JobFixture with = without;
            with.job.boneMatrices = with.bones.data();
            with.job.bindPoses = with.bindPoses.data();
            with.job.influences = with.influences.data();
            with.job.inVertices = with.vertices.data();
            with.job.outVertices = with.output.data();
            // The bounds are read as a centre and extent, expected as (low + high) / 2 and (high -
            // low) / 2 over all 33 output positions.
            AABB bounds;
            with.job.outBounds = &bounds;
            ASSERT_TRUE(RunSkinningJob(without.job));
            ASSERT_TRUE(RunSkinningJob(with.job));
            Vector3f low = with.OutPosition(0), high = low;
            for (int k = 0; k < 33; ++k) {
                low = ComponentMin(low, with.OutPosition(k));
                high = ComponentMax(high, with.OutPosition(k));
                // The run with bounds and the run without may take different paths (the path test
                // sends bounds to the portable loop), so positions are compared within a relative
                // 1e-5 rather than bitwise.
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(Axis(with.OutPosition(k), axis), Axis(without.OutPosition(k), axis),
                                1e-5f * std::max(1.0f, std::fabs(Axis(without.OutPosition(k), axis))));
            }
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_FLOAT_EQ(Axis(bounds.m_Center, axis), Axis((low + high) * 0.5f, axis));
                EXPECT_FLOAT_EQ(Axis(bounds.m_Extent, axis), Axis((high - low) * 0.5f, axis));
            }
            EXPECT_TRUE(with.GuardIntact());
            EXPECT_TRUE(without.GuardIntact());
        }
    }
}

// Which code deforms a job: the vector kernels for every layout that has one
// (copied blocks of one to five words) from two vertices on, the portable
// loops for the rest and whenever bounds are wanted.
TEST(SkinningJobTests, LayoutsWithAKernelTakeItAndTheRestThePortableLoops)
{
    struct Case {
        const char* name;
        int bones;
        bool normals;
        bool tangents;
        int copySize;
        int count;
        bool bounds;
        SkinningPath path;
    };
    // Zero vertices select no path and set a zero box. One vertex, wanted bounds, no copied bytes,
    // or tangents without normals fall back to the portable loop.
    const Case cases[] = {
        {"no vertices", 1, true, false, 8, 0, true, SkinningPath::None},
        {"one vertex, one bone", 1, true, false, 8, 1, false, SkinningPath::PortableLoop},
        {"one vertex, positions only", 1, false, false, 8, 1, false, SkinningPath::PortableLoop},
        {"uv0 (8 bytes)", 2, true, false, 8, 4, false, SkinningPath::VectorKernel},
        {"uv0, bounds wanted", 2, true, false, 8, 4, true, SkinningPath::PortableLoop},
        {"colour and uv0 (12 bytes)", 2, true, true, 12, 7, false, SkinningPath::VectorKernel},
        {"colour and uv0, positions only", 1, false, false, 12, 7, false, SkinningPath::VectorKernel},
        {"colour, uv0 and uv1 (20 bytes)", 4, true, false, 20, 5, false, SkinningPath::VectorKernel},
        {"colour alone (4 bytes)", 4, true, true, 4, 3, false, SkinningPath::VectorKernel},
        {"nothing copied, positions only", 2, false, false, 0, 6, false, SkinningPath::PortableLoop},
        {"tangents without normals", 2, false, true, 8, 6, false, SkinningPath::PortableLoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobFixture f(4, c.bones, c.normals, c.tangents, c.copySize, c.count, 13);
        // The bounds start as a non-zero box, so the zero-vertex case shows the job really
        // overwrites them.
        AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        f.job.outBounds = c.bounds ? &bounds : nullptr;
        ASSERT_TRUE(RunSkinningJob(f.job));
        EXPECT_EQ(f.job.path, c.path);
        EXPECT_TRUE(f.GuardIntact());
        // Whatever path ran, the copied bytes of every vertex must arrive unchanged.
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ(std::memcmp(&f.output[static_cast<size_t>(k) * f.job.outStride + f.job.copyOffset],
                                  &f.vertices[static_cast<size_t>(k) * f.job.inStride + f.job.copyOffset],
                                  static_cast<size_t>(c.copySize)),
                      0);
        if (c.count == 0) {
            EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
            EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
        }
    }
}

// Every layout of the engine's interleaved format that a kernel takes (with
// or without normals, tangents after normals, one to five copied words),
// with 1, 2 and 4 bones: the kernel writes the portable loop's bytes exactly
// (the same products and sums in the same order), so frames do not depend
// on which one ran.
TEST(SkinningJobTests, TheVectorKernelsWriteThePortableLoopsBytes)
{
    struct Fields {
        bool normals;
        bool tangents;
    };
    for (const Fields fields : {Fields{false, false}, Fields{true, false}, Fields{true, true}}) {
        for (int bones : {1, 2, 4}) {
            for (int words = 1; words <= kMaxSkinningCopiedWords; ++words) {
                SCOPED_TRACE(std::to_string(bones) + " bones, " + std::to_string(words) + " copied words" +
                             (fields.normals ? ", normals" : "") + (fields.tangents ? ", tangents" : ""));
                // 41 vertices is well past the two-vertex minimum, so the fast run is expected to
                // take a vector kernel.
                JobFixture fast(9, bones, fields.normals, fields.tangents, 4 * words, 41, 29);
                JobFixture portable = fast;
                portable.job.boneMatrices = portable.bones.data();
                portable.job.bindPoses = portable.bindPoses.data();
                portable.job.influences = portable.influences.data();
                portable.job.inVertices = portable.vertices.data();
                portable.job.outVertices = portable.output.data();
                ASSERT_TRUE(RunSkinningJob(fast.job));
                // Vector skinning is re-enabled before the ASSERT, so a failed run cannot leave it
                // disabled for later tests.
                AllowVectorSkinning(false);
                const bool ran = RunSkinningJob(portable.job);
                AllowVectorSkinning(true);
                ASSERT_TRUE(ran);
                EXPECT_EQ(fast.job.path, SkinningPath::VectorKernel);
                EXPECT_EQ(portable.job.path, SkinningPath::PortableLoop);
                EXPECT_TRUE(fast.output == portable.output) << "the kernel's bytes differ from the portable loop's";
            }
        }
    }
}

TEST(SkinningJobTests, TangentsWithoutNormalsAreTransformed)
{
    // One bone scaled by 2 with identity bind pose and root, in a layout with tangents but no
    // normals.
    JobFixture f(1, 1, false, true, 8, 3, 17);
    const Matrix4x4f id = Matrix4x4f::identity;
    f.bones = {Scale2()};
    f.bindPoses = {id};
    f.job.rootMatrix = id;
    // Assigning new vectors can move their storage, so the job's pointers are refreshed.
    f.job.boneMatrices = f.bones.data();
    f.job.bindPoses = f.bindPoses.data();
    ASSERT_TRUE(RunSkinningJob(f.job));
    for (int k = 0; k < 3; ++k) {
        const size_t at = static_cast<size_t>(k) * f.job.inStride + f.job.tangentOffset;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(ReadFloat(&f.output[at + 4 * i]), 2.0f * ReadFloat(&f.vertices[at + 4 * i]));
        EXPECT_EQ(std::memcmp(&f.output[at + 12], &f.vertices[at + 12], 4), 0) << "w copied";
    }
}

TEST(SkinningJobTests, BadBonesPerVertexOrNoBonesWriteNothing)
{
    // 3 lies between the supported 2 and 4, while 0 and 5 lie outside. Each must fail, mark the
    // job unsucceeded, zero the bounds' extent and leave every output byte as guard.
    for (const int bonesPerVertex : {0, 3, 5}) {
        JobFixture f(2, 2, true, false, 8, 4, 19);
        f.job.bonesPerVertex = bonesPerVertex;
        AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
        f.job.outBounds = &bounds;
        EXPECT_FALSE(RunSkinningJob(f.job));
        EXPECT_FALSE(f.job.succeeded);
        EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
        EXPECT_EQ(f.output, std::vector<uint8_t>(f.output.size(), kGuardByte));
    }
    JobFixture none(2, 2, true, false, 8, 4, 19);
    // A job with no bones also fails.
    none.job.boneCount = 0;
    EXPECT_FALSE(RunSkinningJob(none.job));
}

TEST(SkinningJobTests, IdentityMatricesLeaveVerticesAndGiveTheirBox)
{
    JobFixture f(2, 4, true, true, 8, 1, 23);
    f.bones.assign(2, Matrix4x4f::identity);
    f.bindPoses.assign(2, Matrix4x4f::identity);
    f.job.rootMatrix = Matrix4x4f::identity;
    f.job.boneMatrices = f.bones.data();
    f.job.bindPoses = f.bindPoses.data();
    BoneInfluence one;
    one.weight[0] = 1.0f;
    // Only the single vertex's record is overwritten, putting weight 1 on bone 0.
    std::memcpy(f.influences.data(), &one, sizeof(one));
    AABB bounds;
    f.job.outBounds = &bounds;
    ASSERT_TRUE(RunSkinningJob(f.job));
    // With every matrix the identity, the output must equal the input bytes exactly.
    EXPECT_EQ(std::memcmp(f.output.data(), f.vertices.data(), f.vertices.size()), 0);
    Vector3f position;
    std::memcpy(&position, f.vertices.data(), sizeof(position));
    // The box of a single vertex is centred on its position with zero extent.
    EXPECT_EQ(bounds.m_Center, position);
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
}

} // namespace
} // namespace Velto
