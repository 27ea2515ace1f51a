#include "Runtime/Filters/Deformation/MatrixKernels.h"

#include "Runtime/Utilities/Matrix4x4.h"

#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int kMatrixFloats = 16;

// Column k of out: a's columns weighted by column k of b, summed in column
// order. -ffp-contract=off keeps every multiply and add separately rounded.
void ProductScalar(const float* a, const float* b, float* out)
{
    for (int column = 0; column < 4; ++column) {
        const float* weights = b + column * 4;
        for (int row = 0; row < 4; ++row) {
            float sum = a[row] * weights[0];
            sum = sum + a[4 + row] * weights[1];
            sum = sum + a[8 + row] * weights[2];
            sum = sum + a[12 + row] * weights[3];
            out[column * 4 + row] = sum;
        }
    }
}

// The engine's vector product (MultiplyMatrices4x4) does the same sums four
// rows at a time: identical operations per element.
inline void ProductSSE(const float* a, const float* b, float* out)
{
    Velto::MultiplyMatrices4x4(*reinterpret_cast<const Velto::Matrix4x4f*>(a),
        *reinterpret_cast<const Velto::Matrix4x4f*>(b), *reinterpret_cast<Velto::Matrix4x4f*>(out));
}

} // namespace

extern "C" {

void CopyMatrix_Scalar(const float* source, float* destination)
{
    // memcpy moves bytes: signalling NaNs stay as they are.
    std::memcpy(destination, source, sizeof(float) * kMatrixFloats);
}

void CopyMatrix_SSE(const float* source, float* destination)
{
#if defined(__SSE__)
    // Loads and stores of whole registers move bit patterns unchanged.
    for (int i = 0; i < kMatrixFloats; i += 4)
        _mm_storeu_ps(destination + i, _mm_loadu_ps(source + i));
#else
    CopyMatrix_Scalar(source, destination);
#endif
}

void TransposeMatrix4x4_Scalar(const float* source, float* destination)
{
    // Whole words are moved, never through float arithmetic.
    uint32_t words[kMatrixFloats];
    std::memcpy(words, source, sizeof(words));
    uint32_t transposed[kMatrixFloats];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            transposed[column * 4 + row] = words[row * 4 + column];
    }
    std::memcpy(destination, transposed, sizeof(transposed));
}

void TransposeMatrix4x4_SSE(const float* source, float* destination)
{
#if defined(__SSE__)
    __m128 row0 = _mm_loadu_ps(source);
    __m128 row1 = _mm_loadu_ps(source + 4);
    __m128 row2 = _mm_loadu_ps(source + 8);
    __m128 row3 = _mm_loadu_ps(source + 12);
    _MM_TRANSPOSE4_PS(row0, row1, row2, row3);   // shuffles only
    _mm_storeu_ps(destination, row0);
    _mm_storeu_ps(destination + 4, row1);
    _mm_storeu_ps(destination + 8, row2);
    _mm_storeu_ps(destination + 12, row3);
#else
    TransposeMatrix4x4_Scalar(source, destination);
#endif
}

void MultiplyMatrices4x4_Scalar(const float* a, const float* b, float* out)
{
    ProductScalar(a, b, out);
}

void MultiplyMatrices4x4_SSE(const float* a, const float* b, float* out)
{
    ProductSSE(a, b, out);
}

void MultiplyMatrixArray4x4_Scalar(const float* a, const float* b, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        ProductScalar(a + i * kMatrixFloats, b + i * kMatrixFloats, out + i * kMatrixFloats);
}

void MultiplyMatrixArray4x4_SSE(const float* a, const float* b, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        ProductSSE(a + i * kMatrixFloats, b + i * kMatrixFloats, out + i * kMatrixFloats);
}

void MultiplyMatrixArrayWithBase4x4_Scalar(
    const float* base, const float* a, const float* b, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        float product[kMatrixFloats];
        ProductScalar(a + i * kMatrixFloats, b + i * kMatrixFloats, product);
        ProductScalar(base, product, out + i * kMatrixFloats);
    }
}

void MultiplyMatrixArrayWithBase4x4_SSE(const float* base, const float* a, const float* b, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        float product[kMatrixFloats];
        ProductSSE(a + i * kMatrixFloats, b + i * kMatrixFloats, product);
        ProductSSE(base, product, out + i * kMatrixFloats);
    }
}

} // extern "C"
