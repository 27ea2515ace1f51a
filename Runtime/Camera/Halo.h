#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/Color.h"

#include <cstdint>

// The halo component and the halo layer. Neither class is entered in the
// class registry of this player, so data files cannot create them; code
// makes them with Create (tests). Light halos go through the halo manager
// directly (Light::UpdateHalo).
namespace Velto {

// A soft glow sprite around its game object's position, kept in the level's
// halo manager while enabled on an active game object.
class Halo final : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(Halo, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;
    static Halo* Create();

    void ResetToDefaults() override;
    void ActivateAfterLoad(int loadMode) override;

    int GetHandle() const { return m_Handle; }

protected:
    ~Halo() override = default;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    void UpdateManagerEntry();

    ColorRGBA32 m_Color{128, 128, 128, 255};   // "m_Color"
    float m_Size = 5.0f;                       // "m_Size", world units
    int32_t m_Handle = 0;                      // 0: not in the halo manager
};

// A camera component without behaviour: halos are drawn for every camera
// whose culling mask holds their layer.
class HaloLayer final : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

protected:
    ~HaloLayer() override = default;
};

} // namespace Velto
