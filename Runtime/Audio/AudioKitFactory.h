#pragma once
#include "Runtime/Audio/Kit/KitTypes.h"

#include <functional>
#include <memory>

// How the audio manager makes its kit system. The player installs one for
// the output it was asked for (null, a device, or a WAVE recording); tests
// install fakes that fail chosen calls. The default makes the software mixer
// on a timer-driven null output.
namespace Velto {

using AudioKitFactory = std::function<AudioKit::Result(std::unique_ptr<AudioKit::System>& outSystem)>;

// An empty factory restores the default. Used by the next system creation.
void SetAudioKitFactory(AudioKitFactory factory);
AudioKit::Result CreateAudioKitSystem(std::unique_ptr<AudioKit::System>& outSystem);

} // namespace Velto
