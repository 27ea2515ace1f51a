#include "Runtime/Audio/AudioDSPFilter.h"

#include "Runtime/Audio/AudioManager.h"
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

} // namespace Velto
