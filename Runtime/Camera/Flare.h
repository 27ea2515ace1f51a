#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"

#include <cstdint>
#include <vector>

// Lens-flare assets, lens-flare sources and the camera's flare layer. Of these
// only FlareLayer is entered in the class registry of this player: Flare and
// LensFlare have their formats and factories (Create) but data files cannot
// create them, so a light's m_Flare from a file never resolves and flares are
// made in code.
namespace Velto {

class Texture;

// One sprite of a flare.
struct FlareElement {
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;   // 0 at the source, 1 at the screen centre
    float m_Size = 0.5f;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 0.0f};
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A texture rectangle in texture coordinates.
struct FlareImageRect {
    float uMin, uMax, vMin, vMax;
};

// A flare asset: the sprite texture, how the texture is cut into images, and
// the sprites drawn along the line from the source to the screen centre.
class Flare final : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;
    static Flare* Create();

    void ResetToDefaults() override;
    void ActivateAfterLoad(int loadMode) override;

    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

    // The rectangle of an image for the layout, each side called inset moved
    // inwards by the half-texel offsets (computed on first use).
    FlareImageRect GetImageRect(uint32_t imageIndex);

protected:
    ~Flare() override = default;

private:
    void ComputeHalfTexel();

    std::vector<FlareElement> m_Elements;   // "m_Elements"
    PPtr<Texture> m_FlareTexture;           // "m_FlareTexture"
    int32_t m_TextureLayout = 0;            // "m_TextureLayout"
    bool m_UseFog = true;                   // "m_UseFog"
    float m_HalfTexelX = -1.0f;             // -1: not computed yet
    float m_HalfTexelY = -1.0f;
};

// The flare with that instance ID, or null. (The class registry does not
// know the class, so the registry's typed casts never answer a flare.)
Flare* FindFlare(InstanceID instanceID);

// A flare source on a game object (a light's flare goes through the light).
class LensFlare final : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;
    static LensFlare* Create();

    void ResetToDefaults() override;
    void ActivateAfterLoad(int loadMode) override;

    void SetFlare(Flare* flare);
    void SetBrightness(float brightness) { m_Brightness = brightness; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    int GetHandle() const { return m_Handle; }
    // Sends the current values to the flare manager.
    void UpdateFlare();

protected:
    ~LensFlare() override = default;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    PPtr<Flare> m_Flare;                              // "m_Flare"
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 0.0f};       // "m_Color"
    float m_Brightness = 1.0f;                        // "m_Brightness"
    BitField m_IgnoreLayers{6u};                      // "m_IgnoreLayers"
    bool m_Directional = false;                       // "m_Directional"
    int32_t m_Handle = -1;                            // -1: not in the flare manager
};

// Makes its game object's camera draw flares.
class FlareLayer final : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

protected:
    ~FlareLayer() override = default;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
};

} // namespace Velto
