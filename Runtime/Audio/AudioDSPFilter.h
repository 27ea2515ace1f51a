#pragma once
#include "Runtime/Audio/Kit/AudioKit.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Velto {

class GameObject;

// What an audio filter component shares with the sources that route it: a
// kit DSP of its own type (low-pass, high-pass, echo, distortion, chorus,
// reverb: KitTypes.h), made on first use with the parameters set so far and
// bypassed while the component is disabled. A source moves the DSP of every
// filter on its game object into its wet group, a listener into the master
// group, where the mixer runs it on the sound. No filter component class is
// registered, so scenes hold none; a filter class derives from its behaviour
// class and from this. Main thread only.
class AudioDSPFilter {
public:
    explicit AudioDSPFilter(int32_t dspType) : m_DSPType(dspType) {}
    AudioDSPFilter(const AudioDSPFilter&) = delete;
    AudioDSPFilter& operator=(const AudioDSPFilter&) = delete;
    virtual ~AudioDSPFilter() = default;

    // Makes the DSP when there is none (through the audio manager's kit
    // system), bypassed unless the component is enabled.
    void CreateDSP();
    // The DSP, made on first use; null when it could not be made.
    AudioKit::DSP* GetDSP();
    // Releases the DSP and forgets it.
    void Cleanup();
    int32_t GetDSPType() const { return m_DSPType; }
    // Sets a parameter of the DSP (an index of its type, KitTypes.h); kept and
    // given to a DSP made later, such as after a restart of the audio system.
    // The kit clamps the value to the parameter's range.
    void SetDSPParameter(int32_t index, float value);

protected:
    // The component's enabled flag.
    virtual bool IsFilterEnabled() const = 0;

private:
    int32_t m_DSPType;
    AudioKit::DSP* m_DSP = nullptr;
    std::vector<std::pair<int32_t, float>> m_Parameters;   // in the order set, the last one of an index wins
};

// Moves the DSP of every filter component of the game object, in component
// order, into the group: each DSP is detached from wherever it is connected,
// then added. A failing kit call is handed to onFailure (with what failed)
// when one is given, and the walk goes on.
using FilterRoutingFailure = void (*)(AudioKit::Result result, const char* what);
void RouteFilterDSPs(GameObject& gameObject, AudioKit::ChannelGroup& group, FilterRoutingFailure onFailure = nullptr);
// Releases the DSP of every filter component of the game object.
void CleanupFilterDSPs(GameObject& gameObject);

} // namespace Velto
