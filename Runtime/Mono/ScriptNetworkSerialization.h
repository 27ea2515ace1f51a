#pragma once
#include "Runtime/Mono/ManagedValueLayouts.h"

namespace Velto {

class MonoBehaviour;

// Runs the behaviour's "OnSerializeNetworkView" with a new managed BitStream
// bound to the packer (opaque here: the network folder owns it) and the
// message info. The binding is cleared when the call returns, so a stream
// the script kept raises on every later use instead of reaching a freed
// packer. An exception is logged against the script. False, without a call,
// when the game object is inactive or the script has no instance, no such
// method or no BitStream class.
bool InvokeSerializeNetworkView(MonoBehaviour& behaviour, void* packer, const ManagedNetworkMessageInfo& info);

// Whether the behaviour's script has an "OnSerializeNetworkView" method.
bool HasSerializeNetworkView(const MonoBehaviour& behaviour);

} // namespace Velto
