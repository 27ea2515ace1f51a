#pragma once
#include "Runtime/GfxDevice/GlesVertexArrays.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>

namespace Velto {

class ChannelAssigns;

// Client arrays enabled in GL, in vertex-input target bits (ChannelAssigns).
// Changed only by SetupVertexArraysGLES, DisableAllVertexArraysGLES and the
// vertex-array-object switch of DrawIndexedGLES.
extern uint32_t EnabledVertexArrayMask;

// Points the client arrays the assignment wants (minus the targets of missing
// channels) at the channels; enables and disables only what changed. Texture
// coordinates of units 2-7 only when the caps have more than two units. Units
// whose texture generation takes positions or normals get those as texture
// coordinates.
void SetupVertexArraysGLES(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int stride,
    uint32_t missingChannels);
// glClientActiveTexture, skipped when the unit is already selected; the
// choice is forgotten by DisableAllVertexArraysGLES.
void SelectClientTextureUnitGLES(int unit);
// Binds vertex-array object 0 (when there are any) and disables every client
// array; the mask becomes 0.
void DisableAllVertexArraysGLES();

// glDrawElements of 16-bit indices (client memory) with the vertices in the
// buffer (0: client memory), through the cache when vertex-array objects can
// be used; counts the draw in the global device's statistics.
void DrawIndexedGLES(uint32_t vertexBuffer, void* const channels[kVertexChannelCount], int stride,
    const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, bool strip, uint32_t triangleCount,
    uint32_t firstVertex, uint32_t endVertex, uint32_t vertexCount, uint32_t missingChannels, VAOCache* cache);
// Deletes the cache's vertex-array objects and empties it.
void ClearVAOCacheGLES(VAOCache& cache);

} // namespace Velto
