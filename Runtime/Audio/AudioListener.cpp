/*
 * Keeps the audio manager's listener in step with its game object. Registration adds it to the
 * manager and routes its filter components' DSPs into the master group, and routing runs again
 * whenever a component is added. Each frame or each fixed step, depending on the velocity update
 * mode, UpdateAttributes sends position, velocity and orientation to the manager.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioDSPFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(AudioListener, ClassKind::Concrete, &AudioListener::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(AudioListener)

AudioListener::AudioListener(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveListener(*this);
    m_Node.Unlink();
}

void AudioListener::InitializeClass()
{
    // A filter added after registration is routed through this handler too.
    RegisterMessageHandler<&AudioListener::OnAddComponent>(kOnDidAddComponent);
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    // No fields of its own beyond the base class.
    Super::Transfer(transfer);
}

void AudioListener::RegisterWithManagers()
{
    // Seeds the last position so the first velocity is measured from where the listener starts,
    // not from the origin.
    if (Transform* transform = GetTransformPtr())
        m_LastPosition = transform->ComputeWorldPosition();
    if (AudioManager* manager = GetAudioManager())
        manager->AddListener(*this);
    ApplyFilters();
}

void AudioListener::UnregisterFromManagers()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveListener(*this);
    m_Node.Unlink();
}

void AudioListener::OnAddComponent(Component*)
{
    ApplyFilters();
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManager();
    AudioKit::ChannelGroup* master = manager != nullptr ? manager->GetMasterGroup() : nullptr;
    if (master != nullptr && GetGameObjectPtr() != nullptr)
        RouteFilterDSPs(GetGameObject(), *master);
}

void AudioListener::ReleaseFilters()
{
    if (GameObject* gameObject = GetGameObjectPtr())
        CleanupFilterDSPs(*gameObject);
}

void AudioListener::DecideVelocityUpdateMode()
{
    if (m_VelocityUpdateMode == kVelocityUpdateModeAuto && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
}

void AudioListener::Update()
{
    DecideVelocityUpdateMode();
    // Only one of Update and FixedUpdate sends attributes, so velocity is measured over a single
    // kind of step.
    if (m_VelocityUpdateMode == kVelocityUpdateModeDynamic)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityUpdateModeFixed)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->ComputeWorldPosition();
    const TimeManager* time = GetTimeManager();
    // Without a time manager the factor is 0 and the velocity is zero.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    // Moving 0.5 units in a 0.02 s step gives 0.5 * 50 = 25 units per second.
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f up = SafeNormalize(transform->ComputeWorldDirection(Vector3f::yAxis));
    const Vector3f forward = SafeNormalize(transform->ComputeWorldDirection(Vector3f::zAxis));
    if (AudioManager* manager = GetAudioManager())
        manager->SetListenerAttributes(position, velocity, forward, up);
    // Stored after sending so the next step measures from here.
    m_LastPosition = position;
}

} // namespace Velto
