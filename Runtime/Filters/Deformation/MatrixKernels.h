#pragma once
#include <cstdint>

// The engine's hot 4x4 matrix routines, exported under fixed C names. Every
// routine comes in a vector form (_SSE) and a scalar form (_Scalar) with the
// same arguments and results; both sum a product column by column in the
// same order (a.column0 * b(0,k) + a.column1 * b(1,k) + a.column2 * b(2,k) +
// a.column3 * b(3,k)), so the two forms agree bit for bit. Matrices are 16
// column-major floats with only the natural float alignment; outputs must not
// overlap inputs. Array forms do nothing for a count of 0 or less.
extern "C" {

// destination = source, bit pattern for bit pattern (NaNs included).
void CopyMatrix_SSE(const float* source, float* destination);
void CopyMatrix_Scalar(const float* source, float* destination);

// destination element c*4 + r = source element r*4 + c, bit patterns kept.
void TransposeMatrix4x4_SSE(const float* source, float* destination);
void TransposeMatrix4x4_Scalar(const float* source, float* destination);

// out = a x b (b applied first).
void MultiplyMatrices4x4_SSE(const float* a, const float* b, float* out);
void MultiplyMatrices4x4_Scalar(const float* a, const float* b, float* out);

// out[i] = a[i] x b[i] for i = 0 .. count-1.
void MultiplyMatrixArray4x4_SSE(const float* a, const float* b, float* out, int32_t count);
void MultiplyMatrixArray4x4_Scalar(const float* a, const float* b, float* out, int32_t count);

// out[i] = base x (a[i] x b[i]) for i = 0 .. count-1; base is never inside out.
void MultiplyMatrixArrayWithBase4x4_SSE(const float* base, const float* a, const float* b, float* out, int32_t count);
void MultiplyMatrixArrayWithBase4x4_Scalar(
    const float* base, const float* a, const float* b, float* out, int32_t count);

} // extern "C"
