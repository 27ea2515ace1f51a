#include "Runtime/Utilities/Color.h"

namespace Velto {

ColorRGBAf ConvertColor32ToColor(const ColorRGBA32& color)
{
    return ColorRGBAf(static_cast<float>(color.r) / 255.0f, static_cast<float>(color.g) / 255.0f,
        static_cast<float>(color.b) / 255.0f, static_cast<float>(color.a) / 255.0f);
}

}   // namespace Velto
