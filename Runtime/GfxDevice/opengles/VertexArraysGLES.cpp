#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <GLES/gl.h>

namespace Velto {

uint32_t EnabledVertexArrayMask = 0;

namespace {

constexpr int kMaxUnits = 8;

// The unit glClientActiveTexture last selected; -1 unknown.
int g_ClientActiveUnit = -1;

struct ChannelFormat {
    GLint components;
    GLenum type;
};
constexpr ChannelFormat kChannelFormats[kVertexChannelCount]
    = {{3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT}};

struct ChannelSource {
    ChannelFormat format;
    const void* pointer;
};

ChannelSource SourceOfTarget(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int target)
{
    const int channel = assigns.GetSourceForTarget(target);
    if (channel < 0 || channel >= kVertexChannelCount)
        return {{4, GL_FLOAT}, nullptr};
    return {kChannelFormats[channel], channels[channel]};
}

int TexCoordUnitCount()
{
    const int units = GetGraphicsCaps().maxTexUnits;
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
        glNormalPointer(source.format.type, stride, source.pointer);
        break;
    default:
        glTexCoordPointer(source.format.components, source.format.type, stride, source.pointer);
        break;
    }
}

// Texture coordinates generated from positions or normals on the units whose
// texgen asks for them.
void SetupGeneratedTexCoords(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int stride)
{
    if (!IsGfxDeviceCreated())
        return;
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
        for (int unit = 0; unit < units && unit < kMaxUnits; ++unit) {
            if (!(device.*source.unitUses)(unit))
                continue;
            SelectClientTextureUnitGLES(unit);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(3, GL_FLOAT, stride, source.pointer);
            EnabledVertexArrayMask |= 1u << (kVertexTargetTexCoord0 + unit);
        }
    }
}

bool UsesTexGen()
{
    if (!IsGfxDeviceCreated())
        return false;
    const GfxDevice& device = GetGfxDevice();
    return device.QueryDeviceFlag88() || device.QueryDeviceFlag89();
}

// The cached vertex-array object of the assignment, made (empty, with the
// mask 0) when new; 0 when none may be used. outFresh: it needs its set-up.
GLuint SelectVertexArray(const ChannelAssigns& assigns, VAOCache* cache, uint32_t vertexBuffer, bool& outFresh)
{
    outFresh = true;
    if (!HasVertexArrayObjectsGLES() || cache == nullptr || vertexBuffer == 0)
        return 0;
    const GlesExtensions& gl = GetGlesExtensions();
    if (UsesTexGen() || !assigns.IsCacheable()) {
        gl.bindVertexArray(0);
        return 0;
    }
    const uint32_t key = assigns.GetUsedChannelMask();
    const auto found = cache->find(key);
    if (found != cache->end()) {
        gl.bindVertexArray(found->second);
        outFresh = false;
        return found->second;
    }
    gl.bindVertexArray(0);
    GLuint array = 0;
    gl.genVertexArrays(1, &array);
    if (array == 0)
        return 0;
    cache->emplace(key, array);
    EnabledVertexArrayMask = 0;
    gl.bindVertexArray(array);
    return array;
}

} // namespace

void SelectClientTextureUnitGLES(int unit)
{
    if (unit == g_ClientActiveUnit)
        return;
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    g_ClientActiveUnit = unit;
}

void SetupVertexArraysGLES(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount], int stride,
    uint32_t missingChannels)
{
    const uint32_t wanted = assigns.GetTargetMask() & ~GetTargetsOfMissingChannels(missingChannels);
    const uint32_t enabled = EnabledVertexArrayMask;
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
        if (!isWanted) {
            glDisableClientState(state);
            continue;
        }
        if (!isEnabled)
            glEnableClientState(state);
        PointArray(target, SourceOfTarget(assigns, channels, target), stride);
        nowEnabled |= bit;
    }
    EnabledVertexArrayMask = nowEnabled;
    SetupGeneratedTexCoords(assigns, channels, stride);
}

void DisableAllVertexArraysGLES()
{
    if (HasVertexArrayObjectsGLES())
        GetGlesExtensions().bindVertexArray(0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    const int units = GetGraphicsCaps().maxTexUnits;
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
    const uint32_t savedMask = EnabledVertexArrayMask;
    bool needsSetup = true;
    const GLuint vertexArray = SelectVertexArray(assigns, cache, vertexBuffer, needsSetup);
    if (needsSetup) {
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        SetupVertexArraysGLES(assigns, channels, stride, missingChannels);
    }
    GfxDevice& device = GetGfxDevice();
    device.BeforeDrawCall();

    const int64_t start = GetDrawTimerTicks();
    glDrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
        indices);
    const int64_t elapsed = GetDrawTimerTicks() - start;
    const int primitives = strip ? static_cast<int>(indexCount) - 2 : static_cast<int>(indexCount / 3);
    device.AddDrawStats(static_cast<int>(triangleCount), static_cast<int>(vertexCount), elapsed, primitives);

    if (vertexArray != 0) {
        GetGlesExtensions().bindVertexArray(0);
        EnabledVertexArrayMask = savedMask;
    }
}

void ClearVAOCacheGLES(VAOCache& cache)
{
    if (HasVertexArrayObjectsGLES()) {
        const GlesExtensions& gl = GetGlesExtensions();
        gl.bindVertexArray(0);
        for (const auto& [mask, array] : cache)
            gl.deleteVertexArrays(1, &array);
    }
    cache.clear();
}

} // namespace Velto
