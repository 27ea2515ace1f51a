#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <string>

namespace Velto {

class ScreenManager;
struct Touch;

// What the engine's layers below the platform ask of the device it runs on:
// touches and sensors, the on-screen keyboard, URL opening, the copy buffer,
// the audio session and the platform's screen manager. The platform layer
// installs its implementation at start-up (LinuxPlatformFacts); until then
// NullPlatformFacts answers. Main thread only.
class PlatformFacts {
public:
    virtual ~PlatformFacts() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // ---- Touches and sensors ----
    // Touches updated in the latest input frame; the index-th of them (false
    // when there are fewer).
    virtual int GetTouchCount() = 0;
    virtual bool GetTouch(int index, Touch& outTouch) = 0;
    virtual Vector3f GetAcceleration() = 0;
    // 0 unknown, 1-4 as the screen orientations, 5 face up, 6 face down.
    virtual int GetDeviceOrientation() = 0;
    // Touches and acceleration reset (player clean-up).
    virtual void ResetInputState() = 0;

    // ---- On-screen keyboard ----
    virtual void OpenKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
        const std::string& text, const std::string& placeholder) = 0;
    virtual std::string GetKeyboardText() = 0;
    virtual bool IsKeyboardDone() = 0;
    // A level switch closes the keyboard when it is open.
    virtual void HideKeyboardIfOpen() = 0;

    // ---- URLs ----
    virtual void OpenURL(const char* url) = 0;

    // ---- Copy buffer ----
    // The process-wide text that GUI text editing copies and pastes (not the
    // system pasteboard).
    virtual std::string GetCopyBuffer() = 0;
    virtual void SetCopyBuffer(const std::string& text) = 0;

    // ---- Audio session ----
    // True when the game's audio silences the music of other programs (the
    // player settings' "Override IPod Music").
    virtual bool AudioOverridesOtherMusic() = 0;

    // ---- Screen ----
    // A new screen manager of this platform (engine initialisation owns it);
    // null: the engine uses the headless base.
    virtual ScreenManager* CreateScreenManager() = 0;
};

// Never null: the installed implementation or NullPlatformFacts.
PlatformFacts& GetPlatformFacts();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetPlatformFacts(PlatformFacts* facts);
// True while NullPlatformFacts answers.
bool IsNullPlatformFactsInstalled();

} // namespace Velto
