#include "Runtime/Audio/AudioDSPFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

using namespace AudioKit;

void AudioDSPFilter::CreateDSP()
{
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
    m_DSP = dsp;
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
