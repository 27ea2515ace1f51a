#pragma once
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioTypes.h"
#include "Runtime/Utilities/Vector3.h"

namespace Velto {

// The ears of the audio system: while active and enabled it gives the kit's
// listener the position, velocity and orientation of its transform, once per
// frame or in the fixed steps when a rigidbody moves it. Sources read its last
// position to measure their distance to it. Main thread only.
class AudioListener final : public AudioBehaviour, public AudioListenerEntry {
    VELTO_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    VELTO_DECLARE_TRANSFER()
public:
    AudioListener(AllocatorLabel label, ObjectCreationMode mode);
    static void InitializeClass();

    void Update() override;
    void FixedUpdate() override;
    // Pushes position, velocity, forward and up to the kit's listener 0.
    void UpdateAttributes();
    // Moves the DSPs of the filter components on the game object into the
    // manager's master group, so they act on everything heard.
    void ApplyFilters() override;
    // Releases those DSPs; the manager calls it when it stops the kit.
    void ReleaseFilters() override;
    // "OnDidAddComponent": routes the filters again.
    void OnAddComponent(Component* component);

    // World position given to the kit at the last update (or at registration).
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Vector3f* GetListenerPosition() const override { return &m_LastPosition; }
    AudioVelocityUpdateMode GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    ~AudioListener() override;

private:
    // Asks the manager once; the answer is kept for the listener's life.
    void DecideVelocityUpdateMode();

    Vector3f m_LastPosition = Vector3f::zero;
    AudioVelocityUpdateMode m_VelocityUpdateMode = kVelocityUpdateModeAuto;
};

} // namespace Velto
