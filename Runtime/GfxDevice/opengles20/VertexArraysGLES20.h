#pragma once
#include "Runtime/GfxDevice/GlesVertexArrays.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>

namespace Velto {

class ChannelAssigns;

// Generic attributes enabled in GL for the default vertex-array object, in
// vertex-input target bits. Changed only by SetupVertexAttributesGLES20,
// DisableAllVertexAttributesGLES20 and the vertex-array-object switch of
// DrawIndexedGLES20, so it never goes stale.
extern uint32_t EnabledVertexAttributeMask;

// Points the attributes the assignment wants (minus the targets of missing
// channels) at the channels; enables and disables only what changed.
// Position is attribute 0, colour 1 (normalized), normal 2, texture
// coordinates of unit u 3 + u.
void SetupVertexAttributesGLES20(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount],
    int stride, uint32_t missingChannels);
// Binds vertex-array object 0 (when there are any) and disables every
// attribute; the mask becomes 0.
void DisableAllVertexAttributesGLES20();
// Binds vertex-array object 0 when there are any (no call when it is bound
// already): needed before every client-memory draw, since with an object
// bound GL refuses client pointers, and before anything that changes the
// attributes or the element-buffer binding, since a draw through a cached
// object leaves that object bound.
void BindDefaultVertexArrayGLES20();
// The bound vertex-array object is no longer known (a new context, state
// changed outside the device): the next bind is made in any case.
void ForgetBoundVertexArrayGLES20();

// glDrawElements of 16-bit indices from the vertex buffer (0: client memory)
// and element buffer (0: indices in client memory), through the cache when
// vertex-array objects can be used (the object used stays bound); counts the
// draw in the device's statistics.
void DrawIndexedGLES20(uint32_t vertexBuffer, uint32_t elementBuffer, void* const channels[kVertexChannelCount],
    int stride, const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, bool strip,
    uint32_t triangleCount, uint32_t firstVertex, uint32_t endVertex, uint32_t vertexCount,
    uint32_t missingChannels, VAOCache* cache);
// Deletes the cache's vertex-array objects and empties it.
void ClearVAOCacheGLES20(VAOCache& cache);

// Whether the current vertex stream has colours; the ES 2.0 device reads it
// to feed the colour input of its generated programs.
void SetVertexStreamHasColors(bool hasColors);
bool GetVertexStreamHasColors();

} // namespace Velto
