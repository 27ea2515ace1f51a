#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

namespace Velto {

// The base of the audio listener and the audio source: a behaviour that
// joins the audio manager's lists instead of the behaviour update lists (its
// subclasses say which in RegisterWithManagers). No fields of its own.
class AudioBehaviour : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    using Super::Super;

protected:
    ~AudioBehaviour() override = default;
};

} // namespace Velto
