#pragma once
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <map>

// What the vertex array set-up of the OpenGL ES 1.1 and ES 2.0 devices
// shares.
namespace Velto {

class ChannelAssigns;

// Vertex-array objects of one VBO by used-channel mask; cleared whenever the
// VBO's vertex data change.
using VAOCache = std::map<uint32_t, uint32_t>;

// The vertex-input targets (ChannelAssigns) that a draw's missing channels
// take away: position, normal, colour and the two texture coordinates take
// their target, a missing tangent takes none. Target bits.
uint32_t GetTargetsOfMissingChannels(uint32_t missingChannels);

// True when the global device generates texture coordinates from positions
// or normals on some unit (device flags 88 and 89); false without a device.
bool UsesTexGenGLES();

// Texture coordinates generated from positions or normals: for each unit
// below the caps' unit count (at most 8) whose generation takes the position
// (resp. the normal), when the assignment uses that channel, pointUnit gets
// the unit and the channel's first element (three floats per vertex, the
// vertex stride apart). Nothing without a device.
using PointGeneratedTexCoords = void (*)(int unit, const void* pointer, int stride);
void SetupGeneratedTexCoordsGLES(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int stride,
    PointGeneratedTexCoords pointUnit);

// The cached vertex-array object of the assignment (not bound); made (empty)
// when new, and then outFresh says it needs its set-up. 0 when none may be
// used: no cache, client memory (vertex buffer 0), generated texture
// coordinates, an assignment that may not be cached, or none could be made.
// The caller checks that objects are available.
uint32_t FindVertexArrayGLES(const ChannelAssigns& assigns, VAOCache* cache, uint32_t vertexBuffer, bool& outFresh);

// The cached vertex-array object of the assignment, bound; made (empty, with
// the enabled-input mask set to 0) when new, and then outFresh says it needs
// its set-up. 0, with the default object bound, when none may be used:
// objects not available, no cache, client memory (vertex buffer 0), generated
// texture coordinates or an assignment that may not be cached.
uint32_t SelectVertexArrayGLES(bool available, const ChannelAssigns& assigns, VAOCache* cache,
    uint32_t vertexBuffer, uint32_t& enabledMask, bool& outFresh);

// Counts one buffer upload of that many bytes in the global device's frame
// statistics (GfxStatCounter indices); nothing without a device.
void CountBufferUpload(int uploadsCounter, int bytesCounter, int bytes);

// The indexed draw both GL devices end in, once their vertex inputs point at
// the vertices: the global device's BeforeDrawCall, then indexCount 16-bit
// indices drawn as triangles or one strip, added to the draw statistics.
void DrawIndexedTrianglesGLES(const void* indices, uint32_t indexCount, bool strip, uint32_t triangleCount,
    uint32_t vertexCount);

// After a draw through a cached vertex-array object (non-zero): the default
// object is bound again and the enabled-input mask is the one it describes.
void EndVertexArrayObjectDraw(uint32_t vertexArray, uint32_t savedMask, uint32_t& enabledMask);

} // namespace Velto
