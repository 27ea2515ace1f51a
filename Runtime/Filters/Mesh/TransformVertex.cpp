/*
 * Transforms the vertices of one interleaved buffer by a single matrix into tightly packed output
 * records, and transforms single Vector3f channels into strided fields. TransformVerticesStrided
 * picks one of 18 SSE2 kernels from a table indexed by channel shape and by how many raw 32-bit
 * words sit between normal and tangent. It falls back to the generic per-channel loop for layouts
 * the kernels cannot express, or when SSE2 is not built. Positions, normals and tangents are
 * multiplied, while colour, uv words and tangent w are copied byte for byte.
 */
#include "Runtime/Filters/Mesh/TransformVertex.h"

#include "Runtime/Utilities/SimdMatrix.h"

#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velto {

namespace {

// Channel shapes of a kernel row.
enum KernelRow { kRowXYZ = 0, kRowXYZN = 1, kRowXYZNT = 2, kRowCount = 3 };
// Colour (1 word) plus uv0 (2) plus uv1 (2) gives at most 5 copied words, so each kernel row has 6
// columns, 0..5.
constexpr int kMaxCopyWords = 5;

using StridedKernel = void (*)(const uint8_t* position, const uint8_t* positionEnd, const uint8_t* copySource,
    const Matrix4x4f& matrix, uint8_t* out, uint32_t stride, const uint8_t* tangent);

// Reads three floats that may not be aligned.
inline Vector3f LoadVector3(const uint8_t* source)
{
    Vector3f v;
    // memcpy lets the float triple sit at any byte offset inside the vertex record.
    std::memcpy(&v, source, sizeof(v));
    return v;
}

#if defined(__SSE2__)

// Exactly 12 bytes.
inline void Store3(uint8_t* out, __m128 v)
{
    // The low two lanes are written as 8 bytes, then lane 2 as 4 more, so nothing past byte 12 is
    // touched.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(v, v));
}

// Three floats; the fourth lane spills into the next field when one follows
// in the same record (it is overwritten there), else only 12 bytes.
template<bool kFieldFollows>
inline void StoreField3(uint8_t* out, __m128 v)
{
    // A 16-byte store is safe here only because the next field is written later in the same
    // iteration, replacing the spilled lane.
    if constexpr (kFieldFollows)
        _mm_storeu_ps(reinterpret_cast<float*>(out), v);
    else
        Store3(out, v);
}

template<int kRow, int kWords>
void TransformStridedSSE2(const uint8_t* position, const uint8_t* positionEnd, const uint8_t* copySource,
    const Matrix4x4f& matrix, uint8_t* out, uint32_t stride, const uint8_t* tangent)
{
    constexpr bool kNormal = kRow >= kRowXYZN;
    constexpr bool kTangent = kRow == kRowXYZNT;
    const SimdMatrix m(matrix);
    // The do/while runs the body at least once, so the caller must return early on a count of 0.
    do {
        // Prefetches 512 bytes ahead of the current position with a non-temporal hint, because
        // each vertex is read only once.
        _mm_prefetch(reinterpret_cast<const char*>(position) + 512, _MM_HINT_NTA);
        float p[6];
        // With a normal, 24 bytes are read from the position pointer, so this kernel expects the
        // normal immediately after the position in the source record.
        std::memcpy(p, position, kNormal ? 24 : 12);
        // A field follows the position when there is a normal, any copied word or a tangent; only
        // then may the wider store spill.
        StoreField3<kNormal || kWords != 0 || kTangent>(out, m.Point(p));
        out += 12;
        if constexpr (kNormal) {
            StoreField3<kWords != 0 || kTangent>(out, m.Vector(p + 3));
            out += 12;
        }
        if constexpr (kWords != 0) {
            // The present colour and uv channels are copied as one block, so in the source they
            // must lie back to back from copySource.
            std::memcpy(out, copySource, 4 * kWords);
            copySource += stride;
            out += 4 * kWords;
        }
        if constexpr (kTangent) {
            float t[4];
            std::memcpy(t, tangent, 16);
            const __m128 xyz = m.Vector(t);
            // (x, y, z) of the product and the source w.
            const __m128 zw = _mm_shuffle_ps(xyz, _mm_load_ss(t + 3), _MM_SHUFFLE(0, 0, 2, 2));
            // zw holds (z, z, w, w), so taking lanes 0,1 of xyz and lanes 0,2 of zw stores (x, y,
            // z, w) in one 16-byte write.
            _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_shuffle_ps(xyz, zw, _MM_SHUFFLE(2, 0, 1, 0)));
            tangent += stride;
            out += 16;
        }
        // Position, copySource and tangent all step by the same stride; the loop ends once
        // position reaches count * stride past the start.
        position += stride;
    } while (position < positionEnd);
}

// Expands the word counts 0..5 into one kernel instantiation each, giving one row of the table.
template<int kRow, int... kWords>
constexpr std::array<StridedKernel, kMaxCopyWords + 1> MakeKernelRow(std::integer_sequence<int, kWords...>)
{
    return {&TransformStridedSSE2<kRow, kWords>...};
}

// Indexed as [row][words]; for example, a normal plus colour and uv0 selects [kRowXYZN][3].
constexpr std::array<std::array<StridedKernel, kMaxCopyWords + 1>, kRowCount> kTransformKernels = {
    MakeKernelRow<kRowXYZ>(std::make_integer_sequence<int, kMaxCopyWords + 1> {}),
    MakeKernelRow<kRowXYZN>(std::make_integer_sequence<int, kMaxCopyWords + 1> {}),
    MakeKernelRow<kRowXYZNT>(std::make_integer_sequence<int, kMaxCopyWords + 1> {}),
};

#endif

template<bool kPoint>
void TransformChannel3(const Vector3f* in, uint32_t count, const Matrix4x4f& matrix, void* out, uint32_t outStride)
{
    uint8_t* output = static_cast<uint8_t*>(out);
#if defined(__SSE2__)
    const SimdMatrix m(matrix);
    for (uint32_t i = 0; i < count; ++i, output += outStride)
        Store3(output, kPoint ? m.Point(&in[i].x) : m.Vector(&in[i].x));
#else
    for (uint32_t i = 0; i < count; ++i, output += outStride) {
        // Scalar path for builds without SSE2, with the same results as the SIMD path.
        const Vector3f v = kPoint ? matrix.MultiplyPoint3(in[i]) : matrix.MultiplyVector3(in[i]);
        std::memcpy(output, &v, sizeof(v));
    }
#endif
}

} // namespace

void TransformPoints3Strided(const Vector3f* in, uint32_t count, const Matrix4x4f& matrix, void* out, uint32_t outStride)
{
    TransformChannel3<true>(in, count, matrix, out, outStride);
}

void TransformDirections3Strided(const Vector3f* in, uint32_t count, const Matrix4x4f& matrix, void* out,
    uint32_t outStride)
{
    TransformChannel3<false>(in, count, matrix, out, outStride);
}

int GetStridedOutputRecordSize(bool normal, bool color, bool texCoord0, bool texCoord1, bool tangent)
{
    // For example, position, normal and uv0 give 12 + 12 + 8 = 32 bytes per record.
    return 12 + (normal ? 12 : 0) + (color ? 4 : 0) + (texCoord0 ? 8 : 0) + (texCoord1 ? 8 : 0) + (tangent ? 16 : 0);
}

void TransformVerticesStridedGeneric(const void* position, const void* normal, const void* color,
    const void* texCoord0, const void* texCoord1, const void* tangent, void* out, const Matrix4x4f& matrix,
    uint32_t count, uint32_t stride)
{
    // The slot order matches the output order, so the loop below writes fields in record order.
    const uint8_t* channels[6] = {static_cast<const uint8_t*>(position), static_cast<const uint8_t*>(normal),
        static_cast<const uint8_t*>(color), static_cast<const uint8_t*>(texCoord0),
        static_cast<const uint8_t*>(texCoord1), static_cast<const uint8_t*>(tangent)};
    uint8_t* output = static_cast<uint8_t*>(out);
    for (uint32_t remaining = count; remaining != 0; --remaining) {
        const Vector3f p = matrix.MultiplyPoint3(LoadVector3(channels[0]));
        std::memcpy(output, &p, 12);
        output += 12;
        if (channels[1] != nullptr) {
            const Vector3f n = matrix.MultiplyVector3(LoadVector3(channels[1]));
            std::memcpy(output, &n, 12);
            output += 12;
        }
        // Byte sizes of colour, uv0 and uv1, indexed by channel slot minus 2.
        static constexpr int kCopyBytes[3] = {4, 8, 8};
        for (int c = 2; c <= 4; ++c) {
            if (channels[c] != nullptr) {
                std::memcpy(output, channels[c], static_cast<size_t>(kCopyBytes[c - 2]));
                output += kCopyBytes[c - 2];
            }
        }
        if (channels[5] != nullptr) {
            const Vector3f t = matrix.MultiplyVector3(LoadVector3(channels[5]));
            std::memcpy(output, &t, 12);
            // Tangent w (source bytes 12..15) is copied unchanged after the transformed xyz.
            std::memcpy(output + 12, channels[5] + 12, 4);
            output += 16;
        }
        // Only present channels advance; null slots stay null and are skipped on every vertex.
        for (const uint8_t*& channel : channels) {
            if (channel != nullptr)
                channel += stride;
        }
    }
}

void TransformVerticesStrided(const void* position, const void* normal, const void* color, const void* texCoord0,
    const void* texCoord1, const void* tangent, void* out, const Matrix4x4f& matrix, uint32_t count, uint32_t stride)
{
    // Required because every kernel runs its body at least once.
    if (count == 0)
        return;
#if defined(__SSE2__)
    // Colour with the second set but not the first, or a tangent without a
    // normal: the copied words or the tangent are not where a kernel reads them.
    if ((color != nullptr && texCoord1 != nullptr && texCoord0 == nullptr) || (tangent != nullptr && normal == nullptr)) {
        TransformVerticesStridedGeneric(position, normal, color, texCoord0, texCoord1, tangent, out, matrix, count, stride);
        return;
    }
    // Counts 32-bit words: for example, colour + uv0 = 3, uv0 + uv1 = 4, and all three = 5.
    const int words = (color != nullptr ? 1 : 0) + (texCoord0 != nullptr ? 2 : 0) + (texCoord1 != nullptr ? 2 : 0);
    // This is the first present channel among colour, uv0 and uv1, from which the kernel copies 4
    // * words contiguous bytes.
    const void* copySource = color != nullptr ? color : texCoord0 != nullptr ? texCoord0 : texCoord1;
    const int row = normal != nullptr ? (tangent != nullptr ? kRowXYZNT : kRowXYZN) : kRowXYZ;
    const uint8_t* begin = static_cast<const uint8_t*>(position);
    // The count is widened to size_t before multiplying by stride, so the end pointer does not
    // wrap in 32-bit arithmetic.
    kTransformKernels[static_cast<size_t>(row)][static_cast<size_t>(words)](begin, begin + static_cast<size_t>(count) * stride,
        static_cast<const uint8_t*>(copySource), matrix, static_cast<uint8_t*>(out), stride,
        static_cast<const uint8_t*>(tangent));
#else
    TransformVerticesStridedGeneric(position, normal, color, texCoord0, texCoord1, tangent, out, matrix, count, stride);
#endif
}

} // namespace Velto
