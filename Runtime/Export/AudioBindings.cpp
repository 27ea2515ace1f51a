// Internal calls of VeltoEngine.AudioSource and VeltoEngine.AudioClip. The
// only logic of their own: the play delay is converted from 44.1 kHz samples
// to the output rate, and a one-shot without a clip is silently nothing.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include <cstdint>

namespace Velto {

namespace {

// A handle that does not resolve yields a length of 0; the resolver's pending exception reaches
// the script on return.
float AudioClip_get_length(MonoObject* self)
{
    AudioClip* clip = ResolveRequiredHandle<AudioClip>(self);
    return clip != nullptr ? clip->GetLength() : 0.0f;
}

void AudioSource_set_volume(MonoObject* self, float volume)
{
    if (AudioSource* source = ResolveRequiredHandle<AudioSource>(self))
        source->SetVolume(volume);
}

void AudioSource_set_pitch(MonoObject* self, float pitch)
{
    if (AudioSource* source = ResolveRequiredHandle<AudioSource>(self))
        source->SetPitch(pitch);
}

// The clip goes through ResolveManagedHandle rather than the Required form, so a null or destroyed
// clip is handed to SetAudioClip as null instead of stopping the call; only an unresolved source
// skips it.
void AudioSource_set_clip(MonoObject* self, MonoObject* clip)
{
    if (AudioSource* source = ResolveRequiredHandle<AudioSource>(self))
        source->SetAudioClip(ResolveManagedHandle<AudioClip>(clip));
}

void AudioSource_Play(MonoObject* self, uint64_t delay)
{
    // The delay is converted before the source is resolved, so the conversion also runs when the
    // handle fails. Play only ever gets the converted delay, never the script's raw sample count.
    const uint64_t converted = ConvertScriptPlayDelay(delay);
    if (AudioSource* source = ResolveRequiredHandle<AudioSource>(self))
        source->Play(converted);
}

void AudioSource_INTERNAL_CALL_Stop(MonoObject* self)
{
    if (AudioSource* source = ResolveRequiredHandle<AudioSource>(self))
        source->Stop();
}

void AudioSource_PlayOneShot(MonoObject* self, MonoObject* clipHandle, float volumeScale)
{
    // The clip is checked first. With no clip the call returns before the source is resolved, so
    // even an unresolved source raises nothing here.
    AudioClip* clip = ResolveManagedHandle<AudioClip>(clipHandle);
    if (clip == nullptr)
        return;
    if (AudioSource* source = ResolveRequiredHandle<AudioSource>(self))
        source->PlayOneShot(*clip, volumeScale);
}

} // namespace

void RegisterAudioBindings()
{
    // Each entry pairs a managed method, written as Namespace.Class::method, with its native
    // function; the static array lasts for the whole program.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.AudioClip::get_length", &AudioClip_get_length},
        {"VeltoEngine.AudioSource::set_volume", &AudioSource_set_volume},
        {"VeltoEngine.AudioSource::set_pitch", &AudioSource_set_pitch},
        {"VeltoEngine.AudioSource::set_clip", &AudioSource_set_clip},
        {"VeltoEngine.AudioSource::Play", &AudioSource_Play},
        {"VeltoEngine.AudioSource::INTERNAL_CALL_Stop", &AudioSource_INTERNAL_CALL_Stop},
        {"VeltoEngine.AudioSource::PlayOneShot", &AudioSource_PlayOneShot},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
