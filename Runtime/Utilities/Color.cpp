/*
 * Converts colours between the byte and float forms: bytes are divided by 255, and floats are
 * clamped to 0..1 and rounded to the nearest byte.
 */
#include "Runtime/Utilities/Color.h"

namespace Velto {

ColorRGBAf ConvertColor32ToColor(const ColorRGBA32& color)
{
    return ColorRGBAf(static_cast<float>(color.r) / 255.0f, static_cast<float>(color.g) / 255.0f,
        static_cast<float>(color.b) / 255.0f, static_cast<float>(color.a) / 255.0f);
}

namespace {

uint8_t ColorChannelToByte(float value)
{
    const float clamped = value >= 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // Adding 0.5 before the truncating cast rounds to nearest; for 0.5, 127.5 plus 0.5 gives 128.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

} // namespace

ColorRGBA32 ConvertColorToColor32(const ColorRGBAf& color)
{
    return ColorRGBA32(ColorChannelToByte(color.r), ColorChannelToByte(color.g), ColorChannelToByte(color.b),
        ColorChannelToByte(color.a));
}

}   // namespace Velto
