#pragma once
#include <cstdint>

namespace Velto {

// GL name of the framebuffer the graphics device draws into when it renders to
// the screen (and binds again when it comes back from a render texture). The
// platform's surface code stores its main framebuffer here, or its multisample
// framebuffer while multisampling is on. -1 until a surface exists: the device
// then takes whatever framebuffer is bound. Main thread only.
extern int32_t DefaultFramebuffer;

} // namespace Velto
