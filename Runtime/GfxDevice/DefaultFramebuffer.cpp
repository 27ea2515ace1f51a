/*
 * Storage for the screen framebuffer name, starting at -1.
 */
#include "Runtime/GfxDevice/DefaultFramebuffer.h"

namespace Velto {

int32_t DefaultFramebuffer = -1;

} // namespace Velto
