#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Velto {

class Camera;
class ChannelAssigns;
class Flare;
class Material;

// One flare source (a light with a flare, or a lens flare).
struct FlareEntry {
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};   // already times the source's intensity
    Vector3f position{0.0f, 0.0f, 0.0f};        // world direction of +z for directional sources
    InstanceID flare = 0;
    int32_t layerBit = -1;      // all bits until the first update: skipped
    int32_t ignoreMask = -1;    // layers the occlusion ray ignores
    float brightness = 0.0f;
    bool directional = false;
    bool used = true;
};

// Keeps one entry per flare source and one brightness per (camera, entry);
// for each camera with a flare layer it tests every source for visibility
// (viewport and a physics ray), fades the brightness and draws the visible
// flares in camera space with the built-in flare shader. Made on first use,
// lives for the run; main thread.
class FlareManager {
public:
    // An entry (a freed one is reused); its index.
    int AddFlare();
    void RemoveFlare(int index);
    void UpdateFlare(int index, Flare* flare, const Vector3f& position, bool directional, float brightness,
        const ColorRGBAf& color, int layerBit, int ignoreMask);

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades every source towards visible or hidden for the current camera.
    void UpdateBrightness();
    // Draws the flares for the current camera (after its scene).
    void RenderFlares();

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // The brightness of an entry for a camera; 0 when either is unknown.
    float GetBrightness(const Camera& camera, int index) const;

    // The flare material, made on first use from "Internal-Flare.shader";
    // null when the built-in shader is missing.
    static Material* GetFlareMaterial();
    // Destroys the flare material (engine teardown, tests).
    static void CleanupFlareMaterial();

private:
    void DrawFlare(Flare& flare, const Vector3f& p, float brightness, const ColorRGBAf& color,
        const ChannelAssigns& channels);

    std::vector<FlareEntry> m_Entries;
    std::map<InstanceID, std::vector<float>> m_Brightness;   // by camera
};

FlareManager& GetFlareManager();

} // namespace Velto
