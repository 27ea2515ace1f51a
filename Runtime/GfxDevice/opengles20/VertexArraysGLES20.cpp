/*
 * Keeps the ES 2.0 vertex-input state in globals: which generic attributes are enabled on the
 * default vertex-array object, which object is bound, and whether the stream has colours.
 * SetupVertexAttributesGLES20 maps each assignment target to an attribute and format and enables
 * or disables only what differs from the mask. DrawIndexedGLES20 obtains a cached object when the
 * extension exists, runs that setup only when the object needs it, draws, and restores the mask,
 * since the mask describes the default object. ClearVAOCacheGLES20 detaches buffers from cached
 * objects before deleting them.
 */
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

// The vertex-array object bound in GL: 0 the default one. A draw through a
// cached object leaves it bound for the next draw; whatever touches the
// attributes or the element-buffer binding binds the default object first
// (BindDefaultVertexArrayGLES20).
constexpr uint32_t kUnknownVertexArray = ~0u;
// Starts unknown so the first bind always reaches GL.
uint32_t g_BoundVertexArray = kUnknownVertexArray;

void BindVertexArray(uint32_t array)
{
    // Skipping the call is correct only while every bind goes through here or
    // ForgetBoundVertexArrayGLES20 is called after outside changes.
    if (g_BoundVertexArray == array)
        return;
    GetGlesExtensions().bindVertexArray(array);
    g_BoundVertexArray = array;
}

struct ChannelFormat {
    GLint components;
    GLenum type;
};
// One entry per source channel; the single unsigned-byte entry is normalized only when it feeds
// the colour target.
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
        // Example: the third texture-coordinate target gives attribute 3 + 2 = 5; other targets
        // below the first texture coordinate give -1.
        return target >= kVertexTargetTexCoord0 ? 3 + (target - kVertexTargetTexCoord0) : -1;
    }
}

bool AttributeExists(int attribute)
{
    const int count = GetGraphicsCaps().maxVertexAttribs;
    // A count of 0 or less is treated as unknown and allows every attribute; with 8 attributes,
    // units 0 to 4 fit.
    return count <= 0 || attribute < count;
}

// Feeds a unit's generated texture coordinates (its attribute, when the
// context has it) from a position or normal channel.
void PointTexGenUnit(int unit, const void* pointer, int stride)
{
    if (!AttributeExists(3 + unit))
        return;
    // Enabled unconditionally with 3 floats, and recorded under the unit's texture-coordinate
    // target bit so the next setup disables it when unwanted.
    glEnableVertexAttribArray(static_cast<GLuint>(3 + unit));
    glVertexAttribPointer(static_cast<GLuint>(3 + unit), 3, GL_FLOAT, GL_FALSE, stride, pointer);
    EnabledVertexAttributeMask |= 1u << (kVertexTargetTexCoord0 + unit);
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
    // The targets to feed: those the assignment uses, minus those whose channel is missing from
    // the mesh.
    const uint32_t wanted = assigns.GetTargetMask() & ~GetTargetsOfMissingChannels(missingChannels);
    const uint32_t enabled = EnabledVertexAttributeMask;
    uint32_t nowEnabled = 0;
    for (int target = kVertexTargetPosition; target < kVertexTargetCount; ++target) {
        const int attribute = AttributeOfTarget(target);
        const uint32_t bit = 1u << target;
        // Targets without an attribute are skipped and never enter the new mask.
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
        // An unknown source is read as 4 floats at a null pointer, which is offset 0 when an array
        // buffer is bound.
        const ChannelFormat format = source >= 0 && source < kVertexChannelCount ? kChannelFormats[source]
                                                                                 : ChannelFormat{4, GL_FLOAT};
        const void* const pointer = source >= 0 && source < kVertexChannelCount ? channels[source] : nullptr;
        glVertexAttribPointer(static_cast<GLuint>(attribute), format.components, format.type,
            target == kVertexTargetColor ? GL_TRUE : GL_FALSE, stride, pointer);
        nowEnabled |= bit;
    }
    // Replacing the mask drops bits of disabled targets; generated coordinates below may add bits
    // again, which is why this comes first.
    EnabledVertexAttributeMask = nowEnabled;
    SetupGeneratedTexCoordsGLES(assigns, channels, stride, &PointTexGenUnit);
}

void BindDefaultVertexArrayGLES20()
{
    // Without the extension there is only the default state, so nothing is bound.
    if (HasVertexArrayObjectsGLES20())
        BindVertexArray(0);
}

void ForgetBoundVertexArrayGLES20()
{
    g_BoundVertexArray = kUnknownVertexArray;
}

void DisableAllVertexAttributesGLES20()
{
    BindDefaultVertexArrayGLES20();
    // Attributes 0 to 2 and the coordinate attribute of every texture unit that exists are
    // disabled, matching the mask of 0.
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
    // The attribute mask describes the default object; a cached object keeps
    // its own attributes.
    const uint32_t savedMask = EnabledVertexAttributeMask;
    bool needsSetup = true;
    uint32_t vertexArray = 0;
    if (HasVertexArrayObjectsGLES20()) {
        // FindVertexArrayGLES reports through needsSetup whether the object must have its
        // attributes set; such an object counts as having none enabled, so setup enables each
        // wanted attribute.
        vertexArray = FindVertexArrayGLES(assigns, cache, vertexBuffer, needsSetup);
        BindVertexArray(vertexArray);
        if (vertexArray != 0 && needsSetup)
            EnabledVertexAttributeMask = 0;
    }

    // Set on every draw, including ones that skip setup.
    SetVertexStreamHasColors(assigns.GetSourceForTarget(kVertexTargetColor) == kVertexChannelColor);
    if (needsSetup) {
        // The array buffer must be bound before glVertexAttribPointer, which records it; the
        // element binding goes into whichever object is bound.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        SetupVertexAttributesGLES20(assigns, channels, stride, missingChannels);
    }
    DrawIndexedTrianglesGLES(indices, indexCount, strip, triangleCount, vertexCount);
    // The object stays bound: the next draw of the same mesh needs no bind.
    if (vertexArray != 0)
        EnabledVertexAttributeMask = savedMask;
}

void ClearVAOCacheGLES20(VAOCache& cache)
{
    if (HasVertexArrayObjectsGLES20()) {
        const GlesExtensions& gl = GetGlesExtensions();
        for (const auto& [mask, array] : cache) {
            // Buffers are unbound inside each object before it is deleted, and object 0 is bound
            // through BindVertexArray so the tracked binding never names a deleted object.
            BindVertexArray(array);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            BindVertexArray(0);
            gl.deleteVertexArrays(1, &array);
        }
    }
    // Emptied even without the extension, when it holds nothing made by GL.
    cache.clear();
}

} // namespace Velto
