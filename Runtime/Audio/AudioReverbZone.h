#pragma once
#include "Runtime/Audio/Kit/KitTypes.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Vector3.h"

#include <array>
#include <cstdint>

namespace Velto::AudioKit {
class Reverb;
}

namespace Velto {

// The fourteen user values of a zone whose preset is past the table's presets.
struct AudioReverbUserValues {
    int32_t room = -1000;
    int32_t roomHF = -100;
    int32_t roomLF = 0;
    float decayTime = 1.49f;
    float decayHFRatio = 0.83f;
    int32_t reflections = -2602;
    float reflectionsDelay = 0.007f;
    int32_t reverb = 200;
    float reverbDelay = 0.011f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float roomRolloffFactor = 0.0f;
    float diffusion = 100.0f;
    float density = 100.0f;
};

// Rows 0-26: the off preset and 26 environments; row 27: the template of user values.
constexpr int kReverbPresetCount = 28;
constexpr int kReverbUserPreset = 27;
const std::array<AudioKit::ReverbProperties, kReverbPresetCount>& GetAudioReverbPresetTable();

// A spherical region in which the kit applies a 3D reverb: one kit reverb at
// the zone's position with inner and outer radii, given a preset or user
// values. The listener hears it fully within the inner radius, fading out
// towards the outer one. The class is not in the class registry, so no scene makes one;
// code that does adds it to the audio manager, which initialises it when the
// audio system restarts and cleans it up at shutdown. Main thread only.
class AudioReverbZone {
public:
    AudioReverbZone() = default;
    ~AudioReverbZone();
    AudioReverbZone(const AudioReverbZone&) = delete;
    AudioReverbZone& operator=(const AudioReverbZone&) = delete;

    // A preset row, or for presets past the table the user values on the
    // template row. A negative preset gives the off row.
    AudioKit::ReverbProperties GetReverbProperties() const;
    // Places the reverb and gives it its properties; nothing without one.
    void UpdateReverb();
    // Creates the reverb when missing (a failure is logged once), activates and updates it.
    void Init();
    void Cleanup();
    // The manager's per-frame call: follows the zone's position.
    void Update() { UpdateReverb(); }

    void SetPosition(const Vector3f& position) { m_Position = position; }
    void SetMinDistance(float distance) { m_MinDistance = distance; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    void SetPreset(int32_t preset) { m_Preset = preset; }
    void SetUserValues(const AudioReverbUserValues& values) { m_UserValues = values; }
    AudioKit::Reverb* GetReverb() const { return m_Reverb; }

    ListNode<AudioReverbZone> m_Node {this};   // in the audio manager's zone list

private:
    Vector3f m_Position = Vector3f::zero;
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_Preset = 1;
    AudioReverbUserValues m_UserValues;
    AudioKit::Reverb* m_Reverb = nullptr;
};

} // namespace Velto
