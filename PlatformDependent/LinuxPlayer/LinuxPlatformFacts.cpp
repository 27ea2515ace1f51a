/*
 * Implements the engine's device facts for the Linux player by forwarding each override to the
 * namespace-level function of the same name. The calls are qualified with Velto:: because an
 * unqualified name inside a member would find the member itself and recurse. OpenKeyboard's
 * std::string arguments convert to string_view without copying. Only AudioOverridesOtherMusic and
 * CreateScreenManager do work of their own.
 */
#include "PlatformDependent/LinuxPlayer/LinuxPlatformFacts.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"
#include "PlatformDependent/LinuxPlayer/OpenURL.h"
#include "PlatformDependent/LinuxPlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "Runtime/Misc/ProjectSettings.h"

namespace Velto {

int LinuxPlatformFacts::GetTouchCount()
{
    return Velto::GetTouchCount();
}

bool LinuxPlatformFacts::GetTouch(int index, Touch& outTouch)
{
    return Velto::GetTouch(index, outTouch);
}

Vector3f LinuxPlatformFacts::GetAcceleration()
{
    return Velto::GetAcceleration();
}

int LinuxPlatformFacts::GetDeviceOrientation()
{
    return Velto::GetDeviceOrientation();
}

void LinuxPlatformFacts::ResetInputState()
{
    Velto::ResetInputState();
}

void LinuxPlatformFacts::OpenKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure,
    bool alert, const std::string& text, const std::string& placeholder)
{
    Velto::OpenKeyboard(keyboardType, autocorrection, multiline, secure, alert, text, placeholder);
}

std::string LinuxPlatformFacts::GetKeyboardText()
{
    return Velto::GetKeyboardText();
}

bool LinuxPlatformFacts::IsKeyboardDone()
{
    return Velto::IsKeyboardDone();
}

void LinuxPlatformFacts::HideKeyboardIfOpen()
{
    Velto::HideKeyboardIfOpen();
}

void LinuxPlatformFacts::OpenURL(const char* url)
{
    Velto::OpenURL(url);
}

std::string LinuxPlatformFacts::GetCopyBuffer()
{
    return Velto::GetCopyBuffer();
}

void LinuxPlatformFacts::SetCopyBuffer(const std::string& text)
{
    Velto::SetCopyBuffer(text);
}

bool LinuxPlatformFacts::AudioOverridesOtherMusic()
{
    const PlayerSettings* const settings = GetPlayerSettings();
    // False when no player settings are loaded.
    return settings != nullptr && settings->overrideIPodMusic;
}

ScreenManager* LinuxPlatformFacts::CreateScreenManager()
{
    // Allocates a new screen manager on every call.
    return new ScreenManagerIPhone();
}

LinuxPlatformFacts& GetLinuxPlatformFacts()
{
    // Built on the first call; C++ makes this initialisation thread-safe, and the object lives
    // until static destruction.
    static LinuxPlatformFacts facts;
    return facts;
}

} // namespace Velto
