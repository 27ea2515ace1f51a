/*
 * Builds the reverb preset table once and lets each zone own one kit reverb set from it. Row 0 is
 * off, row 1 is generic, the next 25 rows come from a rough size, hardness and openness model, and
 * the user row starts from the off row with the zone's own values laid over it. Init creates the
 * reverb on the manager's system when there is none, activates it and pushes its position,
 * distances and properties. UpdateReverb repeats that push, and Cleanup releases the reverb on
 * removal, on stop and on destruction.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

using AudioKit::ReverbProperties;

// Row 0: no reverb.
constexpr ReverbProperties kOffPreset = {
    0, -1, 7.5f, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, {0, 0, 0}, 200, 0.011f, {0, 0, 0},
    0.25f, 0.0f, 0.25f, 0.0f, -5.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 0.0f, 0x33f};

// The environments after the generic one, described by our own rough model:
// an approximate size in metres, how hard (reflective) the surfaces are, and
// whether the space is open to the sky. The rows derived from them are ours.
struct Environment {
    float size;
    float hardness;
    bool open;
};
constexpr Environment kEnvironments[25] = {
    {1.5f, 0.05f, false},   // padded cell
    {2.0f, 0.50f, false},   // room
    {1.5f, 0.90f, false},   // bathroom
    {2.5f, 0.20f, false},   // living room
    {11.0f, 0.80f, false},  // stone room
    {21.0f, 0.60f, false},  // auditorium
    {20.0f, 0.65f, false},  // concert hall
    {15.0f, 0.95f, false},  // cave
    {36.0f, 0.50f, false},  // arena
    {50.0f, 0.60f, false},  // hangar
    {2.0f, 0.10f, false},   // carpeted hallway
    {2.0f, 0.60f, false},   // hallway
    {13.0f, 0.85f, false},  // stone corridor
    {7.5f, 0.70f, true},    // alley
    {38.0f, 0.20f, true},   // forest
    {7.5f, 0.40f, true},    // city
    {100.0f, 0.30f, true},  // mountains
    {17.5f, 0.75f, true},   // quarry
    {42.0f, 0.25f, true},   // plain
    {8.0f, 0.80f, false},   // parking lot
    {1.7f, 0.95f, false},   // sewer pipe
    {2.0f, 0.15f, false},   // underwater
    {2.0f, 0.90f, false},   // drugged
    {2.0f, 0.70f, false},   // dizzy
    {1.0f, 0.75f, false},   // psychotic
};

// The generic row: the off row with a room, decay and diffusion.
ReverbProperties GenericPreset()
{
    // Generic starts from the off row and changes only room, decay, diffusion, density and flags.
    ReverbProperties row = kOffPreset;
    row.environment = 0;
    row.room = -1000;
    row.roomHF = -100;
    row.decayTime = 1.49f;
    row.decayHFRatio = 0.83f;
    row.diffusion = 100.0f;
    row.density = 100.0f;
    row.flags = 0x3f;
    return row;
}

ReverbProperties EnvironmentPreset(int environment, const Environment& e)
{
    // This is the model's own constant, separate from the manager's speed of sound setting.
    constexpr float kSpeedOfSound = 340.0f;
    ReverbProperties row = GenericPreset();
    row.environment = environment;
    row.environmentSize = e.size;
    // Softer surfaces damp more highs; for example, hardness 0.5 gives -1500 and hardness 0.05
    // gives -2850.
    row.roomHF = -static_cast<int32_t>((1.0f - e.hardness) * 3000.0f);
    // For the room (size 2, hardness 0.5): 0.1 + 2 × 0.16 × 1.0 = 0.42 s. For the mountains: 0.1 +
    // 100 × 0.16 × 0.8 = 12.9 s.
    row.decayTime = std::clamp(0.1f + e.size * 0.16f * (0.5f + e.hardness), 0.1f, 20.0f);
    row.decayHFRatio = 0.3f + 0.7f * e.hardness;
    // Size 2 gives -1040; the floor of -10000 is reached only at a size of 450.
    row.reflections = -std::min(10000, static_cast<int32_t>(1000.0f + e.size * 20.0f));
    // Half the travel time across the space: size 2 gives about 0.0029 s. The 0.3 cap applies from
    // size 204 up.
    row.reflectionsDelay = std::min(0.3f, e.size / kSpeedOfSound * 0.5f);
    // Hardness 0.5 gives 0, 0.95 gives 180 and 0.05 gives -180.
    row.reverb = static_cast<int32_t>(400.0f * e.hardness - 200.0f);
    // For size 100, 100 / 340 × 0.7 is about 0.206 s, so the 0.1 cap applies.
    row.reverbDelay = std::min(0.1f, e.size / kSpeedOfSound * 0.7f);
    // Open spaces get less diffusion: 40 against 100.
    row.diffusion = e.open ? 40.0f : 100.0f;
    return row;
}

std::array<ReverbProperties, kReverbPresetCount> BuildPresetTable()
{
    std::array<ReverbProperties, kReverbPresetCount> table {};
    table[0] = kOffPreset;
    table[1] = GenericPreset();
    // The environment numbers continue after generic's 0, so row i + 2 carries environment i + 1.
    for (int i = 0; i < 25; ++i)
        table[i + 2] = EnvironmentPreset(i + 1, kEnvironments[i]);
    // The user row starts from the off row; GetReverbProperties lays the zone's values over it.
    table[kReverbUserPreset] = kOffPreset;
    return table;
}

} // namespace

const std::array<AudioKit::ReverbProperties, kReverbPresetCount>& GetAudioReverbPresetTable()
{
    // Built on first call; a function-local static is initialized once, even when threads race.
    static const std::array<AudioKit::ReverbProperties, kReverbPresetCount> table = BuildPresetTable();
    return table;
}

AudioReverbZone::~AudioReverbZone()
{
    Cleanup();
}

AudioKit::ReverbProperties AudioReverbZone::GetReverbProperties() const
{
    const auto& table = GetAudioReverbPresetTable();
    // Negative presets give the off row. Values from 0 below the user index pick their row
    // directly, and any value at or above the user index uses the user values.
    if (m_Preset < 0)
        return table[0];
    if (m_Preset < kReverbUserPreset)
        return table[static_cast<size_t>(m_Preset)];
    AudioKit::ReverbProperties properties = table[kReverbUserPreset];
    properties.room = m_UserValues.room;
    properties.roomHF = m_UserValues.roomHF;
    properties.roomLF = m_UserValues.roomLF;
    properties.decayTime = m_UserValues.decayTime;
    properties.decayHFRatio = m_UserValues.decayHFRatio;
    properties.reflections = m_UserValues.reflections;
    properties.reflectionsDelay = m_UserValues.reflectionsDelay;
    properties.reverb = m_UserValues.reverb;
    properties.reverbDelay = m_UserValues.reverbDelay;
    properties.hfReference = m_UserValues.hfReference;
    properties.lfReference = m_UserValues.lfReference;
    properties.roomRolloffFactor = m_UserValues.roomRolloffFactor;
    properties.diffusion = m_UserValues.diffusion;
    properties.density = m_UserValues.density;
    return properties;
}

void AudioReverbZone::UpdateReverb()
{
    if (m_Reverb == nullptr)
        return;
    // Position and distances are pushed on every call, along with the properties.
    m_Reverb->set3DAttributes(&m_Position, m_MinDistance, m_MaxDistance);
    const AudioKit::ReverbProperties properties = GetReverbProperties();
    m_Reverb->setProperties(&properties);
}

void AudioReverbZone::Init()
{
    AudioManager* manager = GetAudioManager();
    // A reverb is created only when none exists and the system is up; before a start, Init does
    // nothing.
    if (m_Reverb == nullptr && manager != nullptr && manager->GetSystem() != nullptr) {
        const AudioKit::Result result = manager->GetSystem()->createReverb(&m_Reverb);
        if (result != AudioKit::kOK) {
            // Kept null on failure, so later updates skip the zone until Init succeeds.
            m_Reverb = nullptr;
            VELTO_ERROR("%s", AudioKit::ErrorString(result));
        }
    }
    if (m_Reverb == nullptr)
        return;
    m_Reverb->setActive(true);
    UpdateReverb();
}

void AudioReverbZone::Cleanup()
{
    if (m_Reverb != nullptr)
        m_Reverb->release();
    // Nulled so that repeated Cleanup calls and the destructor do not release the reverb twice.
    m_Reverb = nullptr;
}

} // namespace Velto
