#pragma once
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The platform of a program without a device: no touches, no acceleration,
// an unknown orientation, a keyboard that never opens, no URL opening, no
// copy buffer, audio mixed with other programs' music and no screen manager
// of its own. Logs once, on its first call, that no platform is installed.
class NullPlatformFacts final : public PlatformFacts {
public:
    const char* GetName() const override { return "null platform facts"; }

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

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
