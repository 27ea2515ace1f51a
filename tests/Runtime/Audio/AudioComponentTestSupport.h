#pragma once
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The audio manager started on the software kit with a WAV sink that the
// test advances by hand, and helpers that make clips and sources.
namespace Velto::Testing {

// A clip of 16-bit mono samples, its sound made (the manager must be running).
inline ScopedObject<AudioClip> MakeClip(const std::vector<float>& samples, bool is3D = true, int32_t rate = 44100)
{
    ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
    clip->SetAudioData(MakeWavBytes(samples, 1, rate));
    clip->SetType(AudioKit::kSoundTypeWav);
    clip->Set3D(is3D);
    EXPECT_TRUE(clip->LoadSound());
    return clip;
}

// A started audio manager on a WAV sink the test advances by hand.
class AudioComponentTests : public testing::Test {
protected:
    AudioComponentTests()
    {
        SetAudioKitFactory([this](std::unique_ptr<AudioKit::System>& out) -> AudioKit::Result {
            auto sink = std::make_unique<AudioKit::WavSink>();
            m_Sink = sink.get();
            auto kit = std::make_unique<AudioKit::SoftwareSystem>(std::move(sink));
            kit->setSoftwareFormat(sampleRate);
            m_Kit = kit.get();
            out = std::move(kit);
            return AudioKit::kOK;
        });
        SetManagerByIndex(kAudioManagerSlot, m_Manager.Get());
        m_Manager->ActivateAfterLoad(0);
    }
    ~AudioComponentTests() override
    {
        m_Manager->StopAudioSystem();
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        SetAudioKitFactory({});
    }

    AudioManager& Manager() { return *m_Manager.Get(); }
    AudioKit::Mixer& KitMixer() { return m_Kit->GetMixer(); }

    AudioSource& AddSource(GameObject& gameObject)
    {
        return *static_cast<AudioSource*>(AddComponent(gameObject, ClassIDs::AudioSource));
    }

    static constexpr int32_t kRate = 44100;
    int32_t sampleRate = kRate;
    ObjectModelReady m_Ready;
    ConsoleCapture m_Console;
    ScopedObject<AudioManager> m_Manager = ScopedObject<AudioManager>::Create();
    AudioKit::SoftwareSystem* m_Kit = nullptr;
    AudioKit::WavSink* m_Sink = nullptr;
};

} // namespace Velto::Testing
