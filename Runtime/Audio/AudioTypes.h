#pragma once
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

namespace Velto {

// How a listener or source learns its velocity: undecided, from fixed steps
// (a Rigidbody on its game object or an ancestor), or per frame.
enum AudioVelocityUpdateMode : int32_t {
    kVelocityUpdateModeAuto = 0,
    kVelocityUpdateModeFixed = 1,
    kVelocityUpdateModeDynamic = 2,
};

// The 3D values the sources of one manager pass give their voices, handed to
// the kit in one call at the pass's end (AudioSource::Apply3DBatch).
struct AudioSource3DBatch {
    std::vector<AudioKit::Channel3DStepValues> values;   // one per source
    // Each voice's user pointer: the voice's user data (its source for a
    // main voice, its one-shot record's address with bit 0 set for a one-shot).
    std::vector<AudioKit::Channel3DStepVoice> voices;
};

// What every source's 3D update in one pass of the manager reads alike,
// looked up once for the pass: the listener's position (null without a
// listener), the frame's inverse delta time (0 without a time manager) and
// the rolloff scale (1 without an audio manager). With a batch the sources
// add their voices' 3D values to it and the manager hands them all to the
// kit at the pass's end; without one each source hands over its own.
struct AudioSourcePass {
    const Vector3f* listenerPosition = nullptr;
    float invDeltaTime = 0.0f;
    float rolloffScale = 1.0f;
    AudioSource3DBatch* batch = nullptr;
};

// What the audio manager drives of an audio source: its active and pending
// list nodes, the voice a pending start releases, and the source's calls for
// a pass, a pause and a shutdown. The audio source component implements it.
// Main thread only.
class AudioSourceEntry {
public:
    AudioSourceEntry() = default;
    AudioSourceEntry(const AudioSourceEntry&) = delete;
    AudioSourceEntry& operator=(const AudioSourceEntry&) = delete;
    virtual ~AudioSourceEntry() = default;

    virtual bool IsPlaying() = 0;
    virtual void Pause() = 0;
    // Resumes a paused voice, or starts again after delay output-rate samples.
    virtual void Play(uint64_t delay) = 0;
    virtual void Update(const AudioSourcePass&) {}
    virtual void FixedUpdate(const AudioSourcePass&) {}
    // Stops the voices and releases the kit objects the source holds.
    virtual void ReleaseAudioResources() {}
    // Pauses the one-shots of a source without a playing main voice; false
    // when none was playing. ResumeOneShots unpauses them again.
    virtual bool PauseOneShots() { return false; }
    virtual void ResumeOneShots() {}

    ListNode<AudioSourceEntry> m_ActiveNode {this};
    ListNode<AudioSourceEntry> m_PendingNode {this};
    AudioKit::Channel m_MainChannel;   // the voice a pending start unpauses
    uint64_t m_Delay = 0;              // samples after the clock read of the next frame update
    bool m_PausedMark = false;         // the paused state a pending start gives the voice
    bool m_OneShotsOnlyPaused = false; // in the paused list for its one-shots alone
};

// What the audio manager drives of an audio listener. Main thread only.
class AudioListenerEntry {
public:
    AudioListenerEntry() = default;
    AudioListenerEntry(const AudioListenerEntry&) = delete;
    AudioListenerEntry& operator=(const AudioListenerEntry&) = delete;
    virtual ~AudioListenerEntry() = default;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    // Hangs the listener's filter DSPs on the master group (after a restart).
    virtual void ApplyFilters() {}
    // Releases them (at a shutdown of the audio system).
    virtual void ReleaseFilters() {}
    // Where the sources measure their distance from (the listener's world
    // position at its last update); null for an entry that is no listener.
    virtual const Vector3f* GetListenerPosition() const { return nullptr; }

    ListNode<AudioListenerEntry> m_Node {this};
};

} // namespace Velto
