#pragma once
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

class Light;
struct SceneNode;

// A growable byte buffer owned by a render loop and reused from renderer to
// renderer and frame to frame: callers note GetUsed() and restore it to
// release what they placed. Places are offsets; a pointer into the buffer is
// only good until the next Grow.
class ScratchBuffer {
public:
    explicit ScratchBuffer(size_t capacity = 0) : m_Data(capacity) {}

    // Offset of n new bytes at the end (n rounded up to 8). Reallocates to
    // max(2 x capacity, 2 x (used + n)) when full.
    size_t Grow(size_t bytes);
    size_t GetUsed() const { return m_Used; }
    void SetUsed(size_t used) { m_Used = used; }
    void Clear() { m_Used = 0; }
    size_t GetCapacity() const { return m_Data.size(); }

    template<class T>
    T* At(size_t offset)
    {
        return reinterpret_cast<T*>(m_Data.data() + offset);
    }
    template<class T>
    const T* At(size_t offset) const
    {
        return reinterpret_cast<const T*>(m_Data.data() + offset);
    }

private:
    std::vector<uint8_t> m_Data;
    size_t m_Used = 0;
};

// A light that reaches a renderer and its importance there.
struct LightImportance {
    Light* light;
    float importance;
};

// The lights of one renderer for the forward loop, as placed in the loop's
// light-set buffer: spherical-harmonics terms (ambient and the lights folded
// into them), the main directional light, then the light pointers (per-pixel
// lights first, vertex lights after) right behind the record.
struct ForwardLightSet {
    float sh[27];   // coefficient i at 3i..3i+2 (r, g, b)
    Light* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float fadeFirst;   // fade of the first vertex light; 1: none
    float fadeLast;    // fade of the last vertex light; 1: none

    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
    Light** GetLights() { return reinterpret_cast<Light**>(this + 1); }
    Light* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
};

// The fixed-function lights of one renderer for the vertex-lit loop; the
// pointers follow the record.
struct VertexLightList {
    int32_t count;
    int32_t padding;

    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
};

// The registered lights of the loaded level: a flat array scanned per
// renderer (free entries have no light), with the main directional light
// kept up to date as lights change. Main thread.
class LightList {
public:
    struct Entry {
        AABB bounds;   // reach of the light; directional lights: everything
        Light* light = nullptr;
    };

    // The first free entry or a new one; the entry's index.
    int Add(Light& light);
    void Remove(int index);
    // Re-reads the light's reach into its entry.
    void UpdateEntry(Light& light, int index);
    // Re-ranks the light for the main-light place.
    void UpdateMainLight(Light& light);
    void RecomputeMainLight();
    Light* GetMainLight() const { return m_MainLight; }
    float GetMainImportance() const { return m_MainImportance; }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

    // Appends the importance pairs of the lights that reach the renderer to
    // the scratch, ranked highest first (equal importances keep list order);
    // outOffset is where the pairs start. Returns their count.
    int CollectLights(const SceneNode& node, const AABB& localBox, const Matrix4x4f& rendererMatrix,
                      float inverseScale, uint32_t layerBit, ScratchBuffer& scratch, bool lightmapped,
                      size_t& outOffset) const;
    // Appends the renderer's VertexLightList to output; returns its offset.
    size_t SelectVertexLights(const SceneNode& node, bool lightmapped, ScratchBuffer& output,
                              ScratchBuffer& scratch) const;
    // Appends the renderer's ForwardLightSet to output; returns its offset.
    // vertexOnly: the shader has no forward base pass; mainPixelOnly: no
    // additive pass, so no per-pixel lights beyond the main one.
    size_t SelectForwardLights(const SceneNode& node, bool lightmapped, bool vertexOnly, int maxPixelLights,
                               bool mainPixelOnly, const ColorRGBAf& ambient, ScratchBuffer& output,
                               ScratchBuffer& scratch) const;

private:
    void ConsiderMainLight(Light& light);

    std::vector<Entry> m_Entries;
    Light* m_MainLight = nullptr;
    float m_MainImportance = 0.0f;
};

// The light list the level's lights register in.
LightList& GetLightList();

// (applies, t): the fade of the light at index between its neighbours'
// importances; applies only inside the list and when they differ by less
// than 1000.
bool ComputeLightFade(const LightImportance* pairs, int count, int index, float& outFade);
// Folds a light into the set's harmonics with the weight.
void AddLightToSH(const SceneNode& node, const Light& light, ForwardLightSet& set, float weight);

// The device's built-in vectors for a forward base pass: harmonics, the four
// vertex lights and the main light.
void SetupForwardBaseLights(const ForwardLightSet& set);
// Whether SetupForwardBaseLights writes the same values for both sets: the
// same main light, vertex lights, harmonics and fades, bit for bit (the
// per-pixel lights of additive passes are not compared).
bool ForwardBaseLightsEqual(const ForwardLightSet& a, const ForwardLightSet& b);
// One light of a forward additive pass, its colour scaled by fade.
void SetupForwardAddLight(const Light& light, float fade);
// The first lights as the device's fixed-function lights; the rest off.
void SetupVertexLights(int count, Light* const* lights);

} // namespace Velto
