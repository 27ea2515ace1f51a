/*
 * Answers each platform question with the fixed, empty result of a program without a device. Each
 * method calls LogOnce before returning, and they all share m_Warning.
 */
#include "Runtime/BaseClasses/NullPlatformFacts.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullPlatformFacts::LogOnce()
{
    // m_Warning is shared by all methods, so if GetTouchCount comes first it warns, and a later
    // OpenURL or GetTouch stays silent.
    if (m_Warning.First())
        VELTO_WARNING("Platform: no platform facts are installed; no touches, sensors, keyboard or URL opening");
}

int NullPlatformFacts::GetTouchCount()
{
    LogOnce();
    return 0;
}

bool NullPlatformFacts::GetTouch(int, Touch&)
{
    LogOnce();
    // False for any index; outTouch is left as the caller passed it.
    return false;
}

Vector3f NullPlatformFacts::GetAcceleration()
{
    LogOnce();
    return Vector3f(0.0f, 0.0f, 0.0f);
}

int NullPlatformFacts::GetDeviceOrientation()
{
    LogOnce();
    return 0;
}

void NullPlatformFacts::ResetInputState()
{
    LogOnce();
}

void NullPlatformFacts::OpenKeyboard(int, bool, bool, bool, bool, const std::string&, const std::string&)
{
    LogOnce();
}

std::string NullPlatformFacts::GetKeyboardText()
{
    LogOnce();
    // An empty string, whether or not OpenKeyboard was called with text.
    return std::string();
}

bool NullPlatformFacts::IsKeyboardDone()
{
    LogOnce();
    return false;
}

void NullPlatformFacts::HideKeyboardIfOpen()
{
    LogOnce();
}

void NullPlatformFacts::OpenURL(const char*)
{
    LogOnce();
}

std::string NullPlatformFacts::GetCopyBuffer()
{
    LogOnce();
    return std::string();
}

void NullPlatformFacts::SetCopyBuffer(const std::string&)
{
    LogOnce();
}

bool NullPlatformFacts::AudioOverridesOtherMusic()
{
    LogOnce();
    return false;
}

ScreenManager* NullPlatformFacts::CreateScreenManager()
{
    LogOnce();
    return nullptr;
}

} // namespace Velto
