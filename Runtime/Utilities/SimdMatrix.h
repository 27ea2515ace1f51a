#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace Velto {

// A matrix's columns kept in registers for a whole loop. A point or vector
// times it adds the same products in the same order as
// Matrix4x4f::MultiplyPoint3 and MultiplyVector3, so each lane gets the same
// bits.
struct SimdMatrix {
    explicit SimdMatrix(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(m.GetPtr())), c1(_mm_loadu_ps(m.GetPtr() + 4)), c2(_mm_loadu_ps(m.GetPtr() + 8)),
          c3(_mm_loadu_ps(m.GetPtr() + 12))
    {
    }
    __m128 Vector(const float* v) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(v[0])), _mm_mul_ps(c1, _mm_set1_ps(v[1]))),
            _mm_mul_ps(c2, _mm_set1_ps(v[2])));
    }
    __m128 Point(const float* p) const { return _mm_add_ps(Vector(p), c3); }
    // The point x y z in the first three lanes of p (the fourth is ignored).
    __m128 Point(__m128 p) const
    {
        const __m128 x = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
    }
    __m128 c0, c1, c2, c3;
};

} // namespace Velto

#endif
