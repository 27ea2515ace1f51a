/*
 * Gives the process one TextureResources, made on first use, whose reload and release calls
 * forward to the namespace-level functions of the same names.
 */
#include "Runtime/Graphics/TextureResources.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"

namespace Velto {

TextureResources& GetTextureResources()
{
    static TextureResources resources;
    return resources;
}

void TextureResources::ReloadAllTextures()
{
    Velto::ReloadAllTextures();
}

void TextureResources::ReleaseAllRenderTextures()
{
    Velto::ReleaseAllRenderTextures();
}

} // namespace Velto
