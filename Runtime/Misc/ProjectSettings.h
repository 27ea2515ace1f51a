#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <string>

namespace Velto {

// Aspect ratios the player may run in.
struct AspectRatios {
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The player's fixed configuration from the build: screen defaults, allowed
// orientations, display-buffer depth and run-time switches. Read from
// "mainData" before the graphics context exists; other code reads the
// fields directly. Nothing changes it at run time except runInBackground.
class PlayerSettings : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    PlayerSettings(AllocatorLabel label, ObjectCreationMode mode);

    // Orientation index 0 portrait, 1 portrait upside down, 2 landscape
    // right, 3 landscape left: whether automatic rotation may choose it. Any
    // other index is logged and answers false.
    bool GetAutorotationAllowed(int orientation) const;

    // The hosting page's URL and source value; empty on this platform.
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

    void CheckConsistency() override;

    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 0;
    int32_t targetDevice = 2;
    int32_t targetPlatform = 1;
    int32_t targetResolution = 0;
    std::string companyName;
    std::string productName;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 600;
    int32_t defaultScreenHeightWeb = 450;
    int32_t m_RenderingPath = 1;   // 0..2
    int32_t displayResolutionDialog = 1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = false;
    bool defaultIsFullScreen = false;
    bool useAlphaInDashboard = false;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;   // serialized as "Override IPod Music"
    bool usePlayerLog = true;
    bool xboxSkinOnGPU = true;
    AspectRatios m_SupportedAspectRatios;

protected:
    ~PlayerSettings() override = default;

private:
    std::string m_ReservedString;   // read and ignored
    bool m_ReservedFlag = false;    // read and ignored
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

// The manager of slot 0, or null.
PlayerSettings* GetPlayerSettings();

} // namespace Velto
