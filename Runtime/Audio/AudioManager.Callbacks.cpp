// The callbacks the kit calls: the device-list change and the 3D rolloff.
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

using namespace AudioKit;

Result AudioDeviceListCallback(System* system, int32_t type, void* commandData1, void* commandData2)
{
    if (type != kSystemCallbackDeviceListChanged)
        return kOK;
    int32_t drivers = 0;
    const Result counted = system->getNumDrivers(&drivers);
    if (counted != kOK)
        return counted;
    if (drivers == 0)
        return kOK;
    const Result selected = system->setDriver(0);
    if (selected != kOK)
        VELTO_ERROR("FMOD failed to initialize default device...(%s)", ErrorString(selected));
    return selected;
}

// The mixer asks from the main-thread calls that move a voice or change its
// distances, and from System::update, under the DSP lock; the mix thread only
// reads the stored gain. So the source's fields are read on the main thread.
float AudioSourceRolloffCallback(Channel, void* userData, float distance)
{
    AudioSource* source = GetAudioSourceOfUserData(userData);
    if (source == nullptr)
        return 0.0f;
    return ComputeAudioRolloff(source->GetRolloffSettings(), distance);
}

} // namespace Velto
