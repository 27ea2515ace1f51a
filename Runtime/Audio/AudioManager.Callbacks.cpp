// The callbacks the kit calls: the device-list change and the 3D rolloff.
#include "Runtime/Audio/AudioManager.h"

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

float AudioSourceRolloffCallback(Channel channel, float distance)
{
    // TODO: the audio source answers by its rolloff mode once sources drive voices;
    // until then no voice carries a source, and full volume is the neutral answer.
    return 1.0f;
}

} // namespace Velto
