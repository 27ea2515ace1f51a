#pragma once
#include <cstddef>
#include <type_traits>

namespace Velto {

// Float rectangle: origin (x, y) and size. Viewports, GUI and screen
// rectangles; the managed Rect has the same layout.
struct Rectf {
    float x, y, width, height;

    Rectf() = default;   // uninitialised, like a C struct; Rectf{} is all zero
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX)
        , y(inY)
        , width(inWidth)
        , height(inHeight)
    {
    }

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }
};

// Shrinks a to its overlap with b. An empty overlap gets zero width or height;
// its origin keeps the clamped value.
void IntersectRect(Rectf& a, const Rectf& b);

static_assert(
    sizeof(Rectf) == 16 && offsetof(Rectf, y) == 4 && offsetof(Rectf, width) == 8 && offsetof(Rectf, height) == 12);
static_assert(std::is_standard_layout_v<
                  Rectf> && std::is_trivially_copyable_v<Rectf> && std::is_trivially_default_constructible_v<Rectf>);

}   // namespace Velto
