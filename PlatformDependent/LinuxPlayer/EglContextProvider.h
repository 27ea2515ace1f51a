#pragma once
#include "PlatformDependent/LinuxPlayer/GlesContext.h"

#include <memory>

namespace Velto {

// A headless OpenGL ES context: EGL on Mesa's surfaceless platform, which needs
// no display server, so any number of processes can render at once. It has no
// window surface (framebuffer 0 is incomplete); draw into the surface code's
// framebuffer object (a HeadlessView) and read frames back from it.
//
// ES 2.0 is tried first unless ES 1.1 is forced; the context is current when
// it is returned. Null, after one logged error, when no context can be made.
std::unique_ptr<GlesContext> CreateHeadlessGlesContext(GlesApiChoice choice);

} // namespace Velto
