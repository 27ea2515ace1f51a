/*
 * Checks the 4x4 float matrix kernels. Each vector form is compared bit for bit with its scalar
 * form on seeded random inputs. The product's operand order and column-major layout are checked
 * against a plain triple loop. Fixed cases cover identity, translation, affine bottom rows, empty
 * or negative array counts, and copies and transposes of NaN, denormal and negative-zero values.
 * Matrices are plain 16-float arrays where element (r, c) sits at index c * 4 + r. Results are
 * compared as raw bytes, so NaNs and signed zeros match only when their bits match.
 */
#include "Runtime/Filters/Deformation/MatrixKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using Matrix = std::array<float, 16>;

// Column-major identity with ones at indices 0, 5, 10 and 15, that is, at the diagonal (r, r) at r
// * 5.
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Draws all 16 elements from the caller's engine in [-100, 100), so a fixed seed gives the same
// matrices on each run.
Matrix RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    Matrix m;
    for (float& f : m)
        f = value(random);
    return m;
}

// The last column (indices 12, 13, 14) holds the offset, so Translation(1, 2, 3) times
// Translation(10, 20, 30) gives Translation(11, 22, 33).
Matrix Translation(float x, float y, float z)
{
    Matrix m = kIdentity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

bool SameBits(const float* a, const float* b, int count)
{
    return std::memcmp(a, b, sizeof(float) * count) == 0;
}

// A float with the given bit pattern (NaN payloads survive memcpy).
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// For 10000 seeded pairs, the SSE product must equal the scalar product byte for byte, with no
// tolerance.
TEST(MatrixKernels, ProductFormsAgreeBitForBitOnRandomInputs)
{
    std::mt19937 random(1234);
    for (int i = 0; i < 10000; ++i) {
        const Matrix a = RandomMatrix(random);
        const Matrix b = RandomMatrix(random);
        Matrix vector, scalar;
        MultiplyMatrices4x4_SSE(a.data(), b.data(), vector.data());
        MultiplyMatrices4x4_Scalar(a.data(), b.data(), scalar.data());
        ASSERT_TRUE(SameBits(vector.data(), scalar.data(), 16)) << "input " << i;
    }
}

// Runs 10000 / 64 + 1 = 157 batches of 64 pairs, comparing all 64 * 16 floats for the plain array
// form and for the form with a random base.
TEST(MatrixKernels, ArrayFormsAgreeBitForBitOnRandomInputs)
{
    std::mt19937 random(99);
    constexpr int kCount = 64;
    std::vector<Matrix> a(kCount), b(kCount), vector(kCount), scalar(kCount);
    for (int round = 0; round < 10000 / kCount + 1; ++round) {
        for (int i = 0; i < kCount; ++i) {
            a[i] = RandomMatrix(random);
            b[i] = RandomMatrix(random);
        }
        const Matrix base = RandomMatrix(random);
        // The vectors hold matrices end to end, so a[0].data() addresses kCount contiguous
        // matrices.
        MultiplyMatrixArray4x4_SSE(a[0].data(), b[0].data(), vector[0].data(), kCount);
        MultiplyMatrixArray4x4_Scalar(a[0].data(), b[0].data(), scalar[0].data(), kCount);
        ASSERT_TRUE(SameBits(vector[0].data(), scalar[0].data(), 16 * kCount));
        MultiplyMatrixArrayWithBase4x4_SSE(base.data(), a[0].data(), b[0].data(), vector[0].data(), kCount);
        MultiplyMatrixArrayWithBase4x4_Scalar(base.data(), a[0].data(), b[0].data(), scalar[0].data(), kCount);
        ASSERT_TRUE(SameBits(vector[0].data(), scalar[0].data(), 16 * kCount));
    }
}

TEST(MatrixKernels, ProductAppliesTheRightOperandFirst)
{
    // Element (r, c) = sum over k of a(r, k) b(k, c), column-major.
    Matrix a, b;
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(16 - i);
    }
    Matrix expected;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            expected[c * 4 + r] = sum;
        }
    Matrix out;
    MultiplyMatrices4x4_SSE(a.data(), b.data(), out.data());
    // Exact equality is sound here because every term is a small integer, so each sum is exact in
    // float whatever the order of additions.
    EXPECT_EQ(out, expected);
}

TEST(MatrixKernels, IdentityAndTranslationsTable)
{
    std::mt19937 random(7);
    const Matrix m = RandomMatrix(random);
    struct Case {
        const char* name;
        Matrix a, b, expected;
    };
    // Identity on either side must return m unchanged bit for bit, and two translations compose by
    // adding their offsets.
    const Case cases[] = {
        {"identity x m", kIdentity, m, m},
        {"m x identity", m, kIdentity, m},
        {"translations add", Translation(1, 2, 3), Translation(10, 20, 30), Translation(11, 22, 33)},
    };
    for (const Case& c : cases) {
        Matrix vector, scalar;
        MultiplyMatrices4x4_SSE(c.a.data(), c.b.data(), vector.data());
        MultiplyMatrices4x4_Scalar(c.a.data(), c.b.data(), scalar.data());
        EXPECT_EQ(vector, c.expected) << c.name;
        EXPECT_EQ(scalar, c.expected) << c.name;
    }
}

TEST(MatrixKernels, WithIdentityBaseMatchesThePlainArrayProduct)
{
    std::mt19937 random(5);
    Matrix a[3], b[3], plain[3], withBase[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = RandomMatrix(random);
        b[i] = RandomMatrix(random);
    }
    MultiplyMatrixArray4x4_SSE(a[0].data(), b[0].data(), plain[0].data(), 3);
    // With the identity as base, the with-base form must reproduce the plain array product exactly
    // for all 3 pairs.
    MultiplyMatrixArrayWithBase4x4_SSE(kIdentity.data(), a[0].data(), b[0].data(), withBase[0].data(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plain[i], withBase[i]) << i;
}

// A count of 0 or less (a corrupt skinned mesh with no bones) writes nothing;
// a count of 1 writes exactly one matrix.
TEST(MatrixKernels, ArrayFormsWriteExactlyCountMatrices)
{
    using ArrayKernel = void (*)(const float*, const float*, float*, int32_t);
    const ArrayKernel kernels[] = {MultiplyMatrixArray4x4_SSE, MultiplyMatrixArray4x4_Scalar};
    // Every output float is pre-filled with this bit pattern, so any write by a kernel shows up as
    // changed bytes.
    const float guardValue = FromBits(0x7FC0DEADu);
    std::mt19937 random(3);
    const Matrix a = RandomMatrix(random), b = RandomMatrix(random);
    for (const int count : {-5, -1, 0, 1}) {
        // Forms 0 and 1 are the plain array kernels from the table; forms 2 and 3 are the
        // with-base forms under an identity base.
        for (int form = 0; form < 4; ++form) {
            Matrix out[2];
            out[0].fill(guardValue);
            out[1].fill(guardValue);
            if (form < 2)
                kernels[form](a.data(), b.data(), out[0].data(), count);
            else if (form == 2)
                MultiplyMatrixArrayWithBase4x4_SSE(kIdentity.data(), a.data(), b.data(), out[0].data(), count);
            else
                MultiplyMatrixArrayWithBase4x4_Scalar(kIdentity.data(), a.data(), b.data(), out[0].data(), count);
            Matrix guard;
            guard.fill(guardValue);
            // The second matrix must stay untouched for every count, so no form writes more than
            // one matrix here.
            EXPECT_TRUE(SameBits(out[1].data(), guard.data(), 16)) << "count " << count << " form " << form;
            // The first matrix stays guard-filled exactly when count <= 0: -5, -1 and 0 write
            // nothing, while 1 overwrites it.
            EXPECT_EQ(SameBits(out[0].data(), guard.data(), 16), count <= 0) << "count " << count << " form " << form;
        }
    }
}

TEST(MatrixKernels, CopyAndTransposeMoveBitPatterns)
{
    Matrix source;
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<float>(i) - 7.5f;
    source[1] = FromBits(0x7FA00001u);   // signalling NaN with a payload
    source[6] = FromBits(0xFFC12345u);   // negative quiet NaN
    source[11] = FromBits(0x00000001u);   // denormal
    source[14] = -0.0f;

    using Kernel = void (*)(const float*, float*);
    const struct {
        const char* name;
        Kernel copy;
        Kernel transpose;
    } forms[] = {{"SSE", CopyMatrix_SSE, TransposeMatrix4x4_SSE}, {"Scalar", CopyMatrix_Scalar, TransposeMatrix4x4_Scalar}};
    for (const auto& form : forms) {
        Matrix copy;
        form.copy(source.data(), copy.data());
        EXPECT_TRUE(SameBits(copy.data(), source.data(), 16)) << form.name;

        Matrix transposed, back;
        form.transpose(source.data(), transposed.data());
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(SameBits(&transposed[c * 4 + r], &source[r * 4 + c], 1)) << form.name;
        // Transposing twice must give back the source's exact bits.
        form.transpose(transposed.data(), back.data());
        EXPECT_TRUE(SameBits(back.data(), source.data(), 16)) << form.name;
    }
}

TEST(MatrixKernels, AffineProductKeepsTheBottomRow)
{
    std::mt19937 random(11);
    Matrix a = RandomMatrix(random), b = RandomMatrix(random);
    // Zeroing indices 3, 7 and 11 and setting 15 to 1 makes both operands affine, so the product's
    // bottom row must come out exactly 0, 0, 0, 1.
    for (Matrix* m : {&a, &b}) {
        (*m)[3] = (*m)[7] = (*m)[11] = 0.0f;
        (*m)[15] = 1.0f;
    }
    Matrix out;
    MultiplyMatrices4x4_SSE(a.data(), b.data(), out.data());
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[11], 0.0f);
    EXPECT_EQ(out[15], 1.0f);
}

} // namespace
