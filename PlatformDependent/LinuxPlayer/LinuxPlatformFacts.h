#pragma once
#include "Runtime/BaseClasses/PlatformFacts.h"

namespace Velto {

// The device facts of the Linux player: the touch table and accelerometer
// (TouchInput.h), the on-screen keyboard (KeyboardDelegate.h), URL opening
// (OpenURL.h), the copy buffer (DeviceServices.h), the player settings' audio
// session and ScreenManagerIPhone. The player installs it with the engine's
// interfaces; tools and tests through InstallLinuxPlatformServices.
// Not final: tests derive from it to stand in for one fact at a time.
class LinuxPlatformFacts : public PlatformFacts {
public:
    const char* GetName() const override { return "Linux player"; }

    int GetTouchCount() override;
    bool GetTouch(int index, Touch& outTouch) override;
    Vector3f GetAcceleration() override;
    int GetDeviceOrientation() override;
    void ResetInputState() override;
    void OpenKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
        const std::string& text, const std::string& placeholder) override;
    std::string GetKeyboardText() override;
    bool IsKeyboardDone() override;
    void HideKeyboardIfOpen() override;
    void OpenURL(const char* url) override;
    std::string GetCopyBuffer() override;
    void SetCopyBuffer(const std::string& text) override;
    bool AudioOverridesOtherMusic() override;
    ScreenManager* CreateScreenManager() override;
};

// The process-wide instance both installs use.
LinuxPlatformFacts& GetLinuxPlatformFacts();

} // namespace Velto
