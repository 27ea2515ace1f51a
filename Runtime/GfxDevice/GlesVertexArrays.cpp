/*
 * Shared vertex set-up of the ES 1.1 and ES 2.0 devices. SelectVertexArrayGLES and
 * EndVertexArrayObjectDraw bracket a draw. The first binds a vertex-array object cached per
 * used-channel mask and resets the enabled-input mask when the object is new.
 * DrawIndexedTrianglesGLES then issues the draw and records its statistics. The second rebinds the
 * default object and restores the mask saved before binding. Generated texture coordinates bypass
 * the cache; instead they are pointed at positions or normals per unit.
 */
#include "Runtime/GfxDevice/GlesVertexArrays.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"


// glDrawElements has the same name and values in OpenGL ES 1.1 and 2.0;
// vertex-array objects come through GlesExtensions for both.
#include <GLES2/gl2.h>

namespace Velto {

uint32_t GetTargetsOfMissingChannels(uint32_t missingChannels)
{
    // Indexed by channel, and the last channel maps to no target. Example: a missing mask of 0b101
    // (channels 0 and 2) gives the position and colour target bits, while a mask with only bit 5
    // set gives 0.
    constexpr int kTargetOfChannel[kVertexChannelCount]
        = {kVertexTargetPosition, kVertexTargetNormal, kVertexTargetColor, kVertexTargetTexCoord0,
            kVertexTargetTexCoord1, kVertexTargetNone};
    uint32_t targets = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if ((missingChannels & (1u << channel)) != 0 && kTargetOfChannel[channel] != kVertexTargetNone)
            targets |= 1u << kTargetOfChannel[channel];
    }
    return targets;
}

bool UsesTexGenGLES()
{
    if (!IsGfxDeviceCreated())
        return false;
    const GfxDevice& device = GetGfxDevice();
    return device.QueryDeviceFlag88() || device.QueryDeviceFlag89();
}

void SetupGeneratedTexCoordsGLES(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int stride,
    PointGeneratedTexCoords pointUnit)
{
    if (!IsGfxDeviceCreated())
        return;
    constexpr int kMaxUnits = 8;
    const GfxDevice& device = GetGfxDevice();
    const int units = GetGraphicsCaps().maxTexUnits;
    const uint32_t used = assigns.GetUsedChannelMask();
    struct Source {
        bool wanted;
        bool (GfxDevice::*unitUses)(int) const;
        const void* pointer;
    };
    const Source sources[] = {
        {device.QueryDeviceFlag88() && (used & 1u) != 0, &GfxDevice::UnitHasMode2Or3,
            channels[kVertexChannelPosition]},
        {device.QueryDeviceFlag89() && (used & 2u) != 0, &GfxDevice::UnitTexGenUsesNormal,
            channels[kVertexChannelNormal]},
    };
    for (const Source& source : sources) {
        if (!source.wanted)
            continue;
        // Bounded by both the caps' unit count and 8. With maxTexUnits 4, units 0-3 are asked;
        // with 16, only units 0-7 are.
        for (int unit = 0; unit < units && unit < kMaxUnits; ++unit) {
            if ((device.*source.unitUses)(unit))
                pointUnit(unit, source.pointer, stride);
        }
    }
}

uint32_t FindVertexArrayGLES(const ChannelAssigns& assigns, VAOCache* cache, uint32_t vertexBuffer, bool& outFresh)
{
    outFresh = true;
    // outFresh stays true on these early returns, so a caller that falls back to plain arrays sets
    // every input up.
    if (cache == nullptr || vertexBuffer == 0 || UsesTexGenGLES() || !assigns.IsCacheable())
        return 0;
    const uint32_t key = assigns.GetUsedChannelMask();
    const auto found = cache->find(key);
    if (found != cache->end()) {
        outFresh = false;
        return found->second;
    }
    GLuint array = 0;
    GetGlesExtensions().genVertexArrays(1, &array);
    if (array != 0)
        cache->emplace(key, array);
    return array;
}

uint32_t SelectVertexArrayGLES(bool available, const ChannelAssigns& assigns, VAOCache* cache,
    uint32_t vertexBuffer, uint32_t& enabledMask, bool& outFresh)
{
    outFresh = true;
    if (!available)
        return 0;
    const GlesExtensions& gl = GetGlesExtensions();
    // Unbinding first leaves the default object bound whenever 0 is returned.
    gl.bindVertexArray(0);
    const uint32_t array = FindVertexArrayGLES(assigns, cache, vertexBuffer, outFresh);
    if (array == 0) {
        outFresh = true;
        return 0;
    }
    // A new object starts with every input disabled, so the shadow mask is reset to match it. The
    // set-up then enables only what it needs.
    if (outFresh)
        enabledMask = 0;
    gl.bindVertexArray(array);
    return array;
}

void CountBufferUpload(int uploadsCounter, int bytesCounter, int bytes)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    ++stats.stateChanges[uploadsCounter];
    stats.stateChanges[bytesCounter] += bytes;
}

void DrawIndexedTrianglesGLES(const void* indices, uint32_t indexCount, bool strip, uint32_t triangleCount,
    uint32_t vertexCount)
{
    GfxDevice& device = GetGfxDevice();
    device.BeforeDrawCall();
    const int64_t start = device.ReadDrawTimer();
    glDrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
        indices);
    const int64_t elapsed = device.ReadDrawTimer() - start;
    // Counts the triangles drawn: a list of 6 indices gives 2, and a strip of 6 gives 4.
    const int primitives = strip ? static_cast<int>(indexCount) - 2 : static_cast<int>(indexCount / 3);
    device.AddDrawStats(static_cast<int>(triangleCount), static_cast<int>(vertexCount), elapsed, primitives);
}

void EndVertexArrayObjectDraw(uint32_t vertexArray, uint32_t savedMask, uint32_t& enabledMask)
{
    if (vertexArray == 0)
        return;
    GetGlesExtensions().bindVertexArray(0);
    // The mask saved before the object was bound describes the default object again, so after the
    // rebind the shadow matches GL.
    enabledMask = savedMask;
}

} // namespace Velto
