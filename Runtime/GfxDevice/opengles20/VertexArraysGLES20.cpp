#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GlesExtensions.h"

#include <GLES2/gl2.h>

namespace Velto {

uint32_t EnabledVertexAttributeMask = 0;

namespace {

bool g_VertexStreamHasColors = false;

struct ChannelFormat {
    GLint components;
    GLenum type;
};
constexpr ChannelFormat kChannelFormats[kVertexChannelCount] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT}};

// Generic attribute of a target; -1 for the unused targets.
int AttributeOfTarget(int target)
{
    switch (target) {
    case kVertexTargetPosition:
        return 0;
    case kVertexTargetColor:
        return 1;
    case kVertexTargetNormal:
        return 2;
    default:
        return target >= kVertexTargetTexCoord0 ? 3 + (target - kVertexTargetTexCoord0) : -1;
    }
}

bool AttributeExists(int attribute)
{
    const int count = GetGraphicsCaps().maxVertexAttribs;
    return count <= 0 || attribute < count;
}

// Texture coordinates generated from positions or normals on the units whose
// fixed-function texgen asks for them.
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
        for (int unit = 0; unit < units; ++unit) {
            if (!(device.*source.unitUses)(unit) || !AttributeExists(3 + unit))
                continue;
            glEnableVertexAttribArray(static_cast<GLuint>(3 + unit));
            glVertexAttribPointer(static_cast<GLuint>(3 + unit), 3, GL_FLOAT, GL_FALSE, stride, source.pointer);
            EnabledVertexAttributeMask |= 1u << (kVertexTargetTexCoord0 + unit);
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
    if (!HasVertexArrayObjectsGLES20())
        return 0;
    const GlesExtensions& gl = GetGlesExtensions();
    gl.bindVertexArray(0);
    if (cache == nullptr || vertexBuffer == 0 || UsesTexGen() || !assigns.IsCacheable())
        return 0;
    const uint32_t key = assigns.GetUsedChannelMask();
    const auto found = cache->find(key);
    if (found != cache->end()) {
        gl.bindVertexArray(found->second);
        outFresh = false;
        return found->second;
    }
    GLuint array = 0;
    gl.genVertexArrays(1, &array);
    if (array == 0)
        return 0;
    cache->emplace(key, array);
    EnabledVertexAttributeMask = 0;
    gl.bindVertexArray(array);
    return array;
}

} // namespace

void SetVertexStreamHasColors(bool hasColors)
{
    g_VertexStreamHasColors = hasColors;
}

bool GetVertexStreamHasColors()
{
    return g_VertexStreamHasColors;
}

void SetupVertexAttributesGLES20(const ChannelAssigns& assigns, void* const channels[kVertexChannelCount],
    int stride, uint32_t missingChannels)
{
    const uint32_t wanted = assigns.GetTargetMask() & ~GetTargetsOfMissingChannels(missingChannels);
    const uint32_t enabled = EnabledVertexAttributeMask;
    uint32_t nowEnabled = 0;
    for (int target = kVertexTargetPosition; target < kVertexTargetCount; ++target) {
        const int attribute = AttributeOfTarget(target);
        const uint32_t bit = 1u << target;
        if (attribute < 0 || !AttributeExists(attribute))
            continue;
        if ((wanted & bit) == 0) {
            if ((enabled & bit) != 0)
                glDisableVertexAttribArray(static_cast<GLuint>(attribute));
            continue;
        }
        if ((enabled & bit) == 0)
            glEnableVertexAttribArray(static_cast<GLuint>(attribute));
        const int source = assigns.GetSourceForTarget(target);
        const ChannelFormat format = source >= 0 && source < kVertexChannelCount ? kChannelFormats[source]
                                                                                 : ChannelFormat{4, GL_FLOAT};
        const void* const pointer = source >= 0 && source < kVertexChannelCount ? channels[source] : nullptr;
        glVertexAttribPointer(static_cast<GLuint>(attribute), format.components, format.type,
            target == kVertexTargetColor ? GL_TRUE : GL_FALSE, stride, pointer);
        nowEnabled |= bit;
    }
    EnabledVertexAttributeMask = nowEnabled;
    SetupGeneratedTexCoords(assigns, channels, stride);
}

void BindDefaultVertexArrayGLES20()
{
    if (HasVertexArrayObjectsGLES20())
        GetGlesExtensions().bindVertexArray(0);
}

void DisableAllVertexAttributesGLES20()
{
    BindDefaultVertexArrayGLES20();
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(1);
    for (int unit = 0; unit < GetGraphicsCaps().maxTexUnits; ++unit) {
        if (AttributeExists(3 + unit))
            glDisableVertexAttribArray(static_cast<GLuint>(3 + unit));
    }
    EnabledVertexAttributeMask = 0;
}

void DrawIndexedGLES20(uint32_t vertexBuffer, uint32_t elementBuffer, void* const channels[kVertexChannelCount],
    int stride, const ChannelAssigns& assigns, const void* indices, uint32_t indexCount, bool strip,
    uint32_t triangleCount, uint32_t /*firstVertex*/, uint32_t /*endVertex*/, uint32_t vertexCount,
    uint32_t missingChannels, VAOCache* cache)
{
    const uint32_t savedMask = EnabledVertexAttributeMask;
    bool needsSetup = true;
    const GLuint vertexArray = SelectVertexArray(assigns, cache, vertexBuffer, needsSetup);

    SetVertexStreamHasColors(assigns.GetSourceForTarget(kVertexTargetColor) == kVertexChannelColor);
    if (needsSetup) {
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        SetupVertexAttributesGLES20(assigns, channels, stride, missingChannels);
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
        // Back to the default object, whose attributes the mask describes;
        // client-memory draws need it (see BindDefaultVertexArrayGLES20).
        GetGlesExtensions().bindVertexArray(0);
        EnabledVertexAttributeMask = savedMask;
    }
}

void ClearVAOCacheGLES20(VAOCache& cache)
{
    if (HasVertexArrayObjectsGLES20()) {
        const GlesExtensions& gl = GetGlesExtensions();
        for (const auto& [mask, array] : cache) {
            gl.bindVertexArray(array);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            gl.bindVertexArray(0);
            gl.deleteVertexArrays(1, &array);
        }
    }
    cache.clear();
}

} // namespace Velto
