#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

namespace Velto {

// Marks a box of a level as a region of the precomputed visibility: where
// the camera may be (view volume) and where moving objects may be seen
// (target volume). The player only loads and keeps it: the visibility data
// built from it arrives ready-made with the level.
class OcclusionArea : public Component {
    VELTO_DECLARE_OBJECT_CLASS(OcclusionArea, Component)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    void ResetToDefaults() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    bool IsViewVolume() const { return m_IsViewVolume; }
    bool IsTargetVolume() const { return m_IsTargetVolume; }
    int32_t GetTargetResolution() const { return m_TargetResolution; }

protected:
    ~OcclusionArea() override = default;

private:
    Vector3f m_Size{1.0f, 1.0f, 1.0f};     // "m_Size", local space
    Vector3f m_Center{0.0f, 0.0f, 0.0f};   // "m_Center", local space
    bool m_IsViewVolume = true;            // "m_IsViewVolume"
    bool m_IsTargetVolume = true;          // "m_IsTargetVolume"
    int32_t m_TargetResolution = 0;        // "m_TargetResolution"
};

} // namespace Velto
