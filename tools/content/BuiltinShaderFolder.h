#pragma once

namespace Velto {

// The checkout's folder of built-in shader sources (content/builtin/shaders),
// the built-in images beside it. Compiled into a file of its own, so that the
// tool's other object files do not name the checkout's folder and a clone
// elsewhere builds them from the compiler cache.
const char* BuiltinShaderFolder();

} // namespace Velto
