/*
 * Drives the fixed-function client arrays of ES 1.1. EnabledVertexArrayMask mirrors which targets'
 * client states are enabled, and g_ClientActiveUnit mirrors glClientActiveTexture, so
 * SetupVertexArraysGLES only toggles states that change. Code that changes client state elsewhere
 * must keep both in step, or reset them through DisableAllVertexArraysGLES. DrawIndexedGLES lets
 * SelectVertexArrayGLES pick a cached vertex array object and runs setup only when asked to. It
 * then draws and hands the saved and current masks to EndVertexArrayObjectDraw.
 */
#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <GLES/gl.h>

namespace Velto {

// One bit per target; texture unit u uses bit kVertexTargetTexCoord0 + u.
uint32_t EnabledVertexArrayMask = 0;

namespace {

// At most 8 texture-coordinate units are handled.
constexpr int kMaxUnits = 8;

// The unit glClientActiveTexture last selected; -1 unknown.
int g_ClientActiveUnit = -1;

struct ChannelFormat {
    GLint components;
    GLenum type;
};
// Indexed by channel number: channel 2 is four unsigned bytes, and the others are floats with 2 to
// 4 components.
constexpr ChannelFormat kChannelFormats[kVertexChannelCount]
    = {{3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT}};

struct ChannelSource {
    ChannelFormat format;
    const void* pointer;
};

ChannelSource SourceOfTarget(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int target)
{
    const int channel = assigns.GetSourceForTarget(target);
    // A channel out of range gives a null pointer described as four floats.
    if (channel < 0 || channel >= kVertexChannelCount)
        return {{4, GL_FLOAT}, nullptr};
    return {kChannelFormats[channel], channels[channel]};
}

int TexCoordUnitCount()
{
    const int units = GetGraphicsCaps().maxTexUnits;
    // Clamped to [2, 8]: caps of 1 give 2, 4 give 4, and 16 give 8.
    return units > 2 ? (units < kMaxUnits ? units : kMaxUnits) : 2;
}

// The client state of one target; texture coordinates select their unit.
GLenum ClientStateOfTarget(int target)
{
    switch (target) {
    case kVertexTargetPosition:
        return GL_VERTEX_ARRAY;
    case kVertexTargetColor:
        return GL_COLOR_ARRAY;
    case kVertexTargetNormal:
        return GL_NORMAL_ARRAY;
    default:
        // Selects the client unit as a side effect; PointArray relies on this, because
        // glTexCoordPointer applies to the client-active unit.
        SelectClientTextureUnitGLES(target - kVertexTargetTexCoord0);
        return GL_TEXTURE_COORD_ARRAY;
    }
}

void PointArray(int target, const ChannelSource& source, int stride)
{
    switch (target) {
    case kVertexTargetPosition:
        glVertexPointer(source.format.components, source.format.type, stride, source.pointer);
        break;
    case kVertexTargetColor:
        glColorPointer(source.format.components, source.format.type, stride, source.pointer);
        break;
    case kVertexTargetNormal:
        // GL takes no component count for normals.
        glNormalPointer(source.format.type, stride, source.pointer);
        break;
    default:
        glTexCoordPointer(source.format.components, source.format.type, stride, source.pointer);
        break;
    }
}

// Feeds a unit's generated texture coordinates from a position or normal
// channel.
void PointTexGenUnit(int unit, const void* pointer, int stride)
{
    SelectClientTextureUnitGLES(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, stride, pointer);
    // Records the unit's bit, so the next setup disables the unit if it is not wanted.
    EnabledVertexArrayMask |= 1u << (kVertexTargetTexCoord0 + unit);
}

} // namespace

void SelectClientTextureUnitGLES(int unit)
{
    // Skips redundant GL calls; -1 forces the next selection through.
    if (unit == g_ClientActiveUnit)
        return;
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    g_ClientActiveUnit = unit;
}

void SetupVertexArraysGLES(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int stride,
    uint32_t missingChannels)
{
    // Targets the assigns use, minus those whose channels are missing.
    const uint32_t wanted = assigns.GetTargetMask() & ~GetTargetsOfMissingChannels(missingChannels);
    const uint32_t enabled = EnabledVertexArrayMask;
    // Exclusive bound: with 4 units the loop stops before kVertexTargetTexCoord0 + 4.
    const int lastTarget = kVertexTargetTexCoord0 + TexCoordUnitCount();
    uint32_t nowEnabled = 0;
    for (int target = kVertexTargetPosition; target < lastTarget; ++target) {
        if (target == kVertexTargetNormal + 1)
            continue;   // target 4 is not a vertex input here
        const uint32_t bit = 1u << target;
        const bool isWanted = (wanted & bit) != 0;
        const bool isEnabled = (enabled & bit) != 0;
        if (!isWanted && !isEnabled)
            continue;
        const GLenum state = ClientStateOfTarget(target);
        // An enabled but unwanted state is disabled and its bit left out of the new mask.
        if (!isWanted) {
            glDisableClientState(state);
            continue;
        }
        if (!isEnabled)
            glEnableClientState(state);
        // Repointed on every call even when already enabled, since stride and channel pointers can
        // differ between draws.
        PointArray(target, SourceOfTarget(assigns, channels, target), stride);
        nowEnabled |= bit;
    }
    // Replaces the mask rather than adding to it; generated texture-coordinate units then add
    // their own bits.
    EnabledVertexArrayMask = nowEnabled;
    SetupGeneratedTexCoordsGLES(assigns, channels, stride, &PointTexGenUnit);
}

void DisableAllVertexArraysGLES()
{
    // Unbinds any vertex array object first, so the disables below act on the default state rather
    // than a cached object.
    if (HasVertexArrayObjectsGLES())
        GetGlesExtensions().bindVertexArray(0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    const int units = GetGraphicsCaps().maxTexUnits;
    // Forgets the unit so that each selection in the loop is actually issued.
    g_ClientActiveUnit = -1;
    for (int unit = 0; unit < units && unit < kMaxUnits; ++unit) {
        SelectClientTextureUnitGLES(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    EnabledVertexArrayMask = 0;
}

void DrawIndexedGLES(uint32_t vertexBuffer, void* const channels[kVertexChannelCount], int stride,
    const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, bool strip, uint32_t triangleCount,
    uint32_t /*firstVertex*/, uint32_t /*endVertex*/, uint32_t vertexCount, uint32_t missingChannels, VAOCache* cache)
{
    // Taken before setup changes the mask.
    const uint32_t savedMask = EnabledVertexArrayMask;
    bool needsSetup = true;
    const uint32_t vertexArray = SelectVertexArrayGLES(
        HasVertexArrayObjectsGLES(), assigns, cache, vertexBuffer, EnabledVertexArrayMask, needsSetup);
    if (needsSetup) {
        // Buffer 0, as for a dynamic VBO, makes the pointers client addresses; otherwise they are
        // offsets into this buffer.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        SetupVertexArraysGLES(assigns, channels, stride, missingChannels);
    }
    DrawIndexedTrianglesGLES(indices, indexCount, strip, triangleCount, vertexCount);
    EndVertexArrayObjectDraw(vertexArray, savedMask, EnabledVertexArrayMask);
}

void ClearVAOCacheGLES(VAOCache& cache)
{
    if (HasVertexArrayObjectsGLES()) {
        const GlesExtensions& gl = GetGlesExtensions();
        // Unbinds before deleting, so no cached object stays bound.
        gl.bindVertexArray(0);
        for (const auto& [mask, array] : cache)
            gl.deleteVertexArrays(1, &array);
    }
    // The cache is emptied even without vertex array object support.
    cache.clear();
}

} // namespace Velto
