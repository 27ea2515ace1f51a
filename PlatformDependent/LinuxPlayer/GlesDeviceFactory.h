#pragma once
#include <memory>

namespace Velto {

class GfxDevice;
class GlesContext;

// The graphics device of the context's API level: the ES 2.0 device for an
// ES 2.0 (or later) context, the ES 1.1 device for an ES 1.1 one. The context
// must be current; its capabilities are read into the graphics caps first.
// Null, after a logged error, for a context of no known API.
std::unique_ptr<GfxDevice> CreateGfxDeviceForContext(const GlesContext& context);

} // namespace Velto
