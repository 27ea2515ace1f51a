/*
 * Keeps the one installed audio source environment in a global that falls back to the null
 * implementation, and gives the null implementation's answers; the free functions only forward to
 * that global.
 */
#include "Runtime/Audio/AudioSourceEnvironment.h"

#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

// constinit makes the global initialized before any dynamic initialization, so a source may ask
// for it at any point of start-up.
constinit InstalledImplementation<AudioSourceEnvironment, NullAudioSourceEnvironment> g_AudioSourceEnvironment;

} // namespace

AudioSourceEnvironment& GetAudioSourceEnvironment()
{
    return g_AudioSourceEnvironment.Get();
}

void SetAudioSourceEnvironment(AudioSourceEnvironment* environment)
{
    g_AudioSourceEnvironment.Install(environment);
}

bool IsNullAudioSourceEnvironmentInstalled()
{
    return g_AudioSourceEnvironment.IsNull();
}

bool NullAudioSourceEnvironment::GetRigidbodyVelocity(Component&, Vector3f&)
{
    LogOnce();
    // False makes the source measure its own move between steps instead.
    return false;
}

void NullAudioSourceEnvironment::QueuePlayOnAwake(AudioSource&, void (*)(Object*, void*))
{
    LogOnce();
}

void NullAudioSourceEnvironment::LogOnce()
{
    // Shared by both questions, so only the first question of either kind logs.
    if (m_Warning.First())
        VELTO_WARNING("Audio: no audio source environment is installed; sources on rigidbodies measure their own "
                      "velocity and play on awake does nothing");
}

} // namespace Velto
