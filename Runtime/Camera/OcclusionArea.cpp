/*
 * Loads and saves an occlusion area's box, its two volume flags and its target resolution, and
 * resets them to the same values the member initializers give.
 */
#include "Runtime/Camera/OcclusionArea.h"

#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(OcclusionArea, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(OcclusionArea)

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
    // Pads the stream after the two one-byte flags so the 32-bit resolution that follows starts on
    // an aligned offset.
    transfer.Align();
    transfer.Transfer(m_TargetResolution, "m_TargetResolution");
}

void OcclusionArea::ResetToDefaults()
{
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
    m_TargetResolution = 0;
}

} // namespace Velto
