/*
 * Plays the mixer's output through an SDL2 audio device. The constructor loads SDL and starts its
 * audio subsystem, Start opens a float stereo device whose callback, Pull, fills each block from
 * the mixer on SDL's audio thread, and Stop closes it; Pull writes silence while m_Mixer is null.
 */
#include "PlatformDependent/LinuxPlayer/SdlAudioSink.h"

#include "PlatformDependent/LinuxPlayer/SdlLibrary.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace Velto {

SdlAudioSink::SdlAudioSink()
{
    m_Sdl = LoadSdl();
    if (m_Sdl == nullptr)
        return;   // said by the loader; the player runs silent
    m_SubsystemStarted = m_Sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!m_SubsystemStarted) {
        VELTO_WARNING("No audio output (%s); the player runs silent", m_Sdl->SDL_GetError());
        return;
    }
    m_HasDevice = m_Sdl->SDL_GetNumAudioDevices(0) > 0;
}

SdlAudioSink::~SdlAudioSink()
{
    // When SDL did not load, the subsystem flag is false and the device is 0, so m_Sdl is never
    // touched here.
    Stop();
    if (m_SubsystemStarted)
        m_Sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioSink::Start(AudioKit::Mixer& mixer, int32_t sampleRate, uint32_t blockFrames)
{
    Stop();
    if (!m_HasDevice)
        return false;
    SDL_AudioSpec wanted {};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(blockFrames);
    wanted.callback = &SdlAudioSink::Pull;
    wanted.userdata = this;
    SDL_AudioSpec obtained {};
    // Set before the device opens; SDL opens devices paused, so no block is pulled until the
    // unpause below.
    m_Mixer = &mixer;
    // SDL converts when the device wants another format or rate.
    m_Device = m_Sdl->SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_Device == 0) {
        VELTO_WARNING("Could not open the audio device (%s)", m_Sdl->SDL_GetError());
        m_Mixer = nullptr;
        return false;
    }
    m_Sdl->SDL_PauseAudioDevice(m_Device, 0);
    return true;
}

void SdlAudioSink::Stop()
{
    if (m_Device != 0)
        m_Sdl->SDL_CloseAudioDevice(m_Device);   // waits for a running callback
    m_Device = 0;
    m_Mixer = nullptr;
}

// On SDL's audio thread.
void SdlAudioSink::Pull(void* sink, uint8_t* stream, int length)
{
    SdlAudioSink* self = static_cast<SdlAudioSink*>(sink);
    // Two floats per frame: 4096 bytes make 512 frames.
    const uint32_t frames = static_cast<uint32_t>(length) / (2 * sizeof(float));
    if (self->m_Mixer == nullptr) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    self->m_Mixer->Mix(reinterpret_cast<float*>(stream), frames);
}

} // namespace Velto
