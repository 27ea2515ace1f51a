/*
 * Returns the built-in shader folder compiled in as VELTO_BUILTIN_SHADER_DIR.
 */
#include "BuiltinShaderFolder.h"

namespace Velto {

const char* BuiltinShaderFolder()
{
    return VELTO_BUILTIN_SHADER_DIR;
}

} // namespace Velto
