#pragma once
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

class AudioSource;
class Component;
class Object;

// What audio sources ask of the layers above them: the velocity of the
// rigidbody on a source's game object (physics) and the queue that plays a
// source on awake (the delayed calls). Start-up installs the
// player's answers (InstallObjectModelInterfaces); until then NullAudioSourceEnvironment
// answers as though no rigidbody had a velocity and nothing queued a call.
// Main thread only.
class AudioSourceEnvironment {
public:
    virtual ~AudioSourceEnvironment() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The linear velocity (world units per second) of the body, the first
    // component of a source's game object whose class derives from
    // Rigidbody: true and the velocity when it is one; otherwise the source
    // measures its move between steps.
    virtual bool GetRigidbodyVelocity(Component& body, Vector3f& outVelocity) = 0;
    // Queues callback for the source, due at once, in the run after the
    // script update or at the start of the next frame.
    virtual void QueuePlayOnAwake(AudioSource& source, void (*callback)(Object* object, void* userData)) = 0;
};

// Never null: the installed implementation or NullAudioSourceEnvironment.
AudioSourceEnvironment& GetAudioSourceEnvironment();
// Installs the implementation (not owned; it outlives every source); null
// brings back the null implementation.
void SetAudioSourceEnvironment(AudioSourceEnvironment* environment);
// True while NullAudioSourceEnvironment answers.
bool IsNullAudioSourceEnvironmentInstalled();

// The answers without physics or delayed calls: no body has a velocity and
// play on awake does nothing. Logs once, on its first question, that no audio
// source environment is installed.
class NullAudioSourceEnvironment final : public AudioSourceEnvironment {
public:
    const char* GetName() const override { return "null audio source environment"; }

    bool GetRigidbodyVelocity(Component& body, Vector3f& outVelocity) override;
    void QueuePlayOnAwake(AudioSource& source, void (*callback)(Object* object, void* userData)) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
