#pragma once
#include <cstdint>

namespace Velto::AudioKit {

class Mixer;

// Where the mixer's output goes. The system starts its sink at init and
// stops it at close; between the two the sink pulls stereo float frames from
// the mixer (Mixer::Mix) on whatever thread it drives the output from.
class AudioSink {
public:
    virtual ~AudioSink() = default;

    // True when a real output device is behind the sink (the kit's driver count).
    virtual bool HasDevice() const = 0;
    // True when the sink cannot run without its device; the kit's no-sound
    // output replaces such a sink with a null one.
    virtual bool NeedsDevice() const { return false; }
    // Starts pulling frames at sampleRate in blocks of blockFrames; false when
    // the output cannot be opened.
    virtual bool Start(Mixer& mixer, int32_t sampleRate, uint32_t blockFrames) = 0;
    // Stops pulling; no Mix call runs after it returns.
    virtual void Stop() = 0;
    // True once after the output device list changed (polled by System::update).
    virtual bool TakeDeviceListChanged() { return false; }
};

} // namespace Velto::AudioKit
