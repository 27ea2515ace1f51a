#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

// What the scripts' last material pass preparation left for the immediate
// mesh drawing (Graphics.DrawMeshNow): the shader it used and the channel
// assignment of the prepared pass. Main thread only.
namespace Velto {

class ChannelAssigns;

struct LastSetPassState {
    // The shader reference of the material whose pass was last prepared;
    // 0 until a preparation gets that far.
    InstanceID shader = 0;
    // Points into that shader's pass: valid only while the shader resolves.
    // Null when the last preparation failed and before the first.
    const ChannelAssigns* channels = nullptr;
};

LastSetPassState& GetLastSetPassState();

} // namespace Velto
