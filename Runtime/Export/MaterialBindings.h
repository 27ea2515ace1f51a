#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

namespace Velto {

class ChannelAssigns;

// The pass a script last prepared with Material.SetPass, for the scripts'
// immediate mesh drawing: the material's shader reference and the channels
// the mesh must supply (null when the preparation failed). Only a pass that
// gets as far as being applied changes it. Main thread.
struct LastSetPassState {
    InstanceID shader = 0;
    const ChannelAssigns* channels = nullptr;
};

const LastSetPassState& GetLastSetPassState();

} // namespace Velto
