/*
 * Maps a mesh channel name, in any letter case, to its VertexSource number by its position in a
 * six-entry table.
 */
#include "External/shadertext/Library/channels.h"

#include <strings.h>

namespace Velto::ShaderText {

int ParseVertexSource(const char* name)
{
    static const char* const kNames[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    for (int source = 0; source < 6; ++source) {
        if (strcasecmp(name, kNames[source]) == 0)
            return source;
    }
    return kSourceNone;
}

} // namespace Velto::ShaderText
