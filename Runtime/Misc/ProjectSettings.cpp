/*
 * Serializes the player settings and their aspect-ratio flags field by field, answers the
 * autorotation flag for an orientation index, and keeps the rendering path in range after loading.
 * It also fetches the settings from their manager slot. Transfer handles the base fields first,
 * then each field under its stored name.
 */
#include "Runtime/Misc/ProjectSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    // Five flags in a fixed order, each under its ratio label rather than its member name.
    transfer.Transfer(m_4_3, "4:3");
    transfer.Transfer(m_5_4, "5:4");
    transfer.Transfer(m_16_10, "16:10");
    transfer.Transfer(m_16_9, "16:9");
    transfer.Transfer(m_Others, "Others");
}

VELTO_IMPLEMENT_OBJECT_CLASS(PlayerSettings, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(PlayerSettings)

PlayerSettings::PlayerSettings(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // The Align calls sit at fixed points in the field order, so moving a field across one changes
    // the stored layout.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetPlatform, "targetPlatform");
    transfer.Transfer(targetResolution, "targetResolution");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(m_ReservedString, "m_ReservedString");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(useAlphaInDashboard, "useAlphaInDashboard");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored name has spaces and differs from the member's name.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(m_ReservedFlag, "m_ReservedFlag");
    transfer.Transfer(xboxSkinOnGPU, "xboxSkinOnGPU");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Align();
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation) {
    // Example: index 2 answers allowedAutorotateToLandscapeRight, while 4 or -1 logs and answers
    // false.
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        VELTO_ERROR("orientation out of range");
        return false;
    }
}

void PlayerSettings::CheckConsistency()
{
    // The base check runs first; only the rendering path is then corrected.
    Super::CheckConsistency();
    // Loaded values outside 0..2 are pulled to the nearest end: 5 becomes 2 and -1 becomes 0.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
}

PlayerSettings* GetPlayerSettings()
{
    // The object in kPlayerSettingsSlot is checked by class through DynamicObjectCast rather than
    // cast unchecked.
    return DynamicObjectCast<PlayerSettings>(GetManagerByIndex(kPlayerSettingsSlot));
}

} // namespace Velto
