#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

namespace Velto {

class Material;

// One halo of the level: a glow sprite of `size` world units around a point.
struct HaloEntry {
    Vector3f position{0.0f, 0.0f, 0.0f};   // world space
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    int32_t handle = 0;       // unique within the level, >= 1
    int32_t layerBit = 1;     // 1 << the owner's game-object layer
};

// Keeps the level's halos (lights with a halo and halo components) and draws
// all of them for each camera at render queue 3000 in one strip of
// star-shaped sprites built in camera space, with the built-in halo shader.
// Level manager in slot 19; main thread.
class HaloManager final : public LevelGameManager, public Renderable {
    VELTO_DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager)
public:
    // Halos drawn per camera at most (21 vertices each fill one chunk).
    static constexpr size_t kMaxDrawnHalos = 3120;
    static constexpr int kRenderQueue = 3000;
    static constexpr int kVerticesPerHalo = 21;

    using Super::Super;

    // Joins the render manager at queue 3000 and makes the halo material.
    void ActivateAfterLoad(int loadMode) override;

    // A new default entry; its handle, or 0 when no handle is free.
    int AddHalo();
    // Handles not in the list change nothing.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layerBit);
    void RemoveHalo(int handle);
    const std::vector<HaloEntry>& GetHalos() const { return m_Halos; }

    // Draws the halos for the render manager's current camera.
    void RenderRenderable(int queue) override;

    // The run's halo material, made on first use from "Internal-Halo.shader";
    // null when the built-in shader is missing.
    static Material* GetHaloMaterial();
    // Destroys the halo material (engine teardown, tests).
    static void CleanupHaloMaterial();

protected:
    ~HaloManager() override;

private:
    int NextHandle();
    bool IsHandleUsed(int32_t handle) const;

    std::vector<HaloEntry> m_Halos;
    bool m_Registered = false;
    bool m_HandlesWrapped = false;   // a handle reached the top of the range
};

// The level's halo manager, or null.
HaloManager* GetHaloManager();

} // namespace Velto
