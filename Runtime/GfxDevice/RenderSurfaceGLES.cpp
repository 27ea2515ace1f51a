#include "Runtime/GfxDevice/RenderSurfaceGLES.h"

namespace Velto {

namespace {

// GL's values, the same in both OpenGL ES APIs.
constexpr uint32_t kGLRGB = 0x1907;
constexpr uint32_t kGLRGBA = 0x1908;
constexpr uint32_t kGLUnsignedByte = 0x1401;
constexpr uint32_t kGLUnsignedShort565 = 0x8363;
constexpr uint32_t kGLUnsignedShort4444 = 0x8033;
constexpr uint32_t kGLUnsignedShort5551 = 0x8034;

} // namespace

RenderSurfaceColorStorage GetRenderSurfaceColorStorage(int format)
{
    switch (format) {
    case kRenderSurfaceRGB565:
        return {kGLRGB, kGLUnsignedShort565, 2};
    case kRenderSurfaceARGB4444:
        return {kGLRGBA, kGLUnsignedShort4444, 2};
    case kRenderSurfaceARGB1555:
        return {kGLRGBA, kGLUnsignedShort5551, 2};
    default:
        return {kGLRGBA, kGLUnsignedByte, 4};
    }
}

bool IsDepthRenderSurfaceFormat(int format)
{
    return format == kRenderSurfaceDepth || format == kRenderSurfaceDepthAlt;
}

} // namespace Velto
