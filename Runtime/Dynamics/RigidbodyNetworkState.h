#pragma once

namespace Velto {

// Lets network views observe rigidbodies: installs the body's state
// serializer (position, rotation, velocity, angular velocity) with the
// network folder, which sits below physics. Called once at class registration.
void InstallRigidbodyNetworkState();

} // namespace Velto
