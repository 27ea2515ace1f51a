/*
 * Keeps an audio filter's kit DSP and the parameters set on it, and moves the DSPs of a game
 * object's filter components into a channel group. GetDSP makes the DSP lazily through CreateDSP,
 * which replays the kept parameters. Cleanup releases it, so the next GetDSP makes a fresh one
 * with the same parameters.
 */
#include "Runtime/Audio/AudioDSPFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

using namespace AudioKit;

void AudioDSPFilter::CreateDSP()
{
    // Already made: the kept parameters were applied when it was made or as they were set.
    if (m_DSP != nullptr)
        return;
    AudioManager* manager = GetAudioManager();
    System* system = manager != nullptr ? manager->GetSystem() : nullptr;
    if (system == nullptr)
        return;
    DSP* dsp = nullptr;
    const Result result = system->createDSPByType(m_DSPType, &dsp);
    if (result != kOK || dsp == nullptr) {
        VELTO_ERROR("AudioDSPFilter: creating a DSP of type %d failed: %s", m_DSPType, ErrorString(result));
        return;
    }
    dsp->setBypass(!IsFilterEnabled());
    // Replayed in the order set, one entry per index, so the DSP ends with each index's latest
    // value.
    for (const auto& [index, value] : m_Parameters)
        dsp->setParameter(index, value);
    m_DSP = dsp;
}

void AudioDSPFilter::SetDSPParameter(int32_t index, float value)
{
    // Removing the old entry first keeps one entry per index in the order last set: setting 0, 1,
    // then 0 again leaves index 1 before index 0.
    std::erase_if(m_Parameters, [index](const std::pair<int32_t, float>& entry) { return entry.first == index; });
    m_Parameters.emplace_back(index, value);
    if (m_DSP == nullptr)
        return;
    const Result result = m_DSP->setParameter(index, value);
    if (result != kOK)
        VELTO_ERROR("AudioDSPFilter: setting parameter %d of a DSP of type %d failed: %s", index, m_DSPType,
                    ErrorString(result));
}

DSP* AudioDSPFilter::GetDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioDSPFilter::Cleanup()
{
    if (m_DSP != nullptr)
        m_DSP->release();
    m_DSP = nullptr;
}

void RouteFilterDSPs(GameObject& gameObject, ChannelGroup& group, FilterRoutingFailure onFailure)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        auto* filter = dynamic_cast<AudioDSPFilter*>(gameObject.GetComponentPtrAtIndex(i));
        DSP* dsp = filter != nullptr ? filter->GetDSP() : nullptr;
        if (dsp == nullptr)
            continue;
        // Detaching first lets the same DSP move from one group to another without being connected
        // in two places.
        Result result = dsp->remove();
        if (result != kOK && onFailure != nullptr)
            onFailure(result, "detaching a filter's DSP");
        result = group.addDSP(dsp);
        if (result != kOK && onFailure != nullptr)
            onFailure(result, "adding a filter's DSP to its group");
    }
}

void CleanupFilterDSPs(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (auto* filter = dynamic_cast<AudioDSPFilter*>(gameObject.GetComponentPtrAtIndex(i)))
            filter->Cleanup();
}

} // namespace Velto
