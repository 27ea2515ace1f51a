#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Velto {

// Float colour, channels nominally 0..1. The managed Color has the same layout.
struct ColorRGBAf {
    float r, g, b, a;

    ColorRGBAf() = default;   // uninitialised, like a C struct; ColorRGBAf{} is all zero
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA)
        : r(inR)
        , g(inG)
        , b(inB)
        , a(inA)
    {
    }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

// Byte colour of vertices, particles and trails. The managed Color32 has the
// same layout.
struct ColorRGBA32 {
    uint8_t r, g, b, a;

    ColorRGBA32() = default;   // uninitialised, like a C struct; ColorRGBA32{} is all zero
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA)
        : r(inR)
        , g(inG)
        , b(inB)
        , a(inA)
    {
    }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

// What a mesh gives for a vertex colour it does not have.
inline constexpr ColorRGBA32 kOpaqueWhite32(255, 255, 255, 255);

// Each byte divided by 255.
ColorRGBAf ConvertColor32ToColor(const ColorRGBA32& color);
// Each channel clamped to 0..1 (NaN to 0), times 255, plus 0.5, truncated.
ColorRGBA32 ConvertColorToColor32(const ColorRGBAf& color);

// Per channel a + floor(weight (b - a) / 256), weight 0..255: weight 0 gives
// a, and with weight 255 a falling channel reaches b while a rising one stops
// one short of it. Particles and trails blend their colours with it, per
// particle every frame: inline.
inline ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& a, const ColorRGBA32& b, int weight)
{
    // Arithmetic shift: floor division of a negative product.
    const auto channel = [weight](int from, int to) { return static_cast<uint8_t>(from + ((weight * (to - from)) >> 8)); };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

static_assert(sizeof(ColorRGBAf) == 16 && offsetof(ColorRGBAf, g) == 4 && offsetof(ColorRGBAf, b) == 8
    && offsetof(ColorRGBAf, a) == 12);
static_assert(sizeof(ColorRGBA32) == 4 && offsetof(ColorRGBA32, g) == 1 && offsetof(ColorRGBA32, b) == 2
    && offsetof(ColorRGBA32, a) == 3);
static_assert(
    std::is_standard_layout_v<
        ColorRGBAf> && std::is_trivially_copyable_v<ColorRGBAf> && std::is_trivially_default_constructible_v<ColorRGBAf>);
static_assert(
    std::is_standard_layout_v<
        ColorRGBA32> && std::is_trivially_copyable_v<ColorRGBA32> && std::is_trivially_default_constructible_v<ColorRGBA32>);

}   // namespace Velto
