// The software mixer's cost: 100 playing 3D voices with resampling mixed
// into 1,024-frame blocks, the same with an effect unit on each voice, one on
// the master group and the zone reverb, against a floor that only sums 100
// buffers that were resampled beforehand. The "audio_seconds" rate is seconds of audio
// mixed per second of CPU (real-time factor) on one core.
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/NullSink.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavFormat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace Velto;
using namespace Velto::AudioKit;

constexpr int kVoices = 100;
constexpr uint32_t kBlockFrames = 1024;
constexpr int32_t kSampleRate = 44100;

std::vector<uint8_t> SineWave(uint32_t frames, float cycles)
{
    std::vector<uint8_t> bytes = MakeWavHeader(kSampleRate, 1, frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t value = FloatToPCM16(0.3f * std::sin(6.2831853f * cycles * static_cast<float>(i) / frames));
        bytes.push_back(static_cast<uint8_t>(value & 0xff));
        bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xff));
    }
    return bytes;
}

void SetAudioRate(benchmark::State& state)
{
    state.counters["audio_seconds"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlockFrames / kSampleRate, benchmark::Counter::kIsRate);
}

// Plays kVoices looping 3D voices of a sine at spread rates around the
// listener; each voice's channel is handed to onVoice.
template<class OnVoice>
void PlayVoices(SoftwareSystem& system, const std::vector<uint8_t>& wave, OnVoice&& onVoice)
{
    CreateSoundExInfo info {};
    info.length = static_cast<uint32_t>(wave.size());
    Sound* sound = nullptr;
    system.createSound(reinterpret_cast<const char*>(wave.data()), kModeOpenMemory | kModeLoopNormal | kMode3D,
                       &info, &sound);
    for (int i = 0; i < kVoices; ++i) {
        Channel channel;
        system.playSound(-1, sound, false, &channel);
        channel.setFrequency(kSampleRate * (0.8f + 0.4f * static_cast<float>(i) / kVoices));
        const Vector3f position {std::cos(0.3f * i) * 10.0f, 0.0f, std::sin(0.3f * i) * 10.0f};
        const Vector3f velocity {0.0f, 0.0f, 1.0f};
        channel.set3DAttributes(&position, &velocity);
        onVoice(i, channel);
    }
}

void MixBlocks(benchmark::State& state, SoftwareSystem& system)
{
    std::vector<float> out(kBlockFrames * 2);
    Mixer& mixer = system.GetMixer();
    for (auto _ : state) {
        mixer.Mix(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetAudioRate(state);
}

void BM_MixVoices3DResampled(benchmark::State& state)
{
    SoftwareSystem system(std::make_unique<NullSink>(false));
    system.init(kVoices, 0, nullptr);
    const std::vector<uint8_t> wave = SineWave(kSampleRate, 440.0f);
    PlayVoices(system, wave, [](int, Channel&) {});
    MixBlocks(state, system);
}
BENCHMARK(BM_MixVoices3DResampled);

// The same voices heard the way a scene with effects hears them: each in a
// group of its own (a source's wet group) with a low-pass unit, a listener
// distortion on the master group, and the listener inside a 3D reverb.
void BM_MixVoices3DWithEffectsAndReverb(benchmark::State& state)
{
    SoftwareSystem system(std::make_unique<NullSink>(false));
    system.init(kVoices, 0, nullptr);
    const std::vector<uint8_t> wave = SineWave(kSampleRate, 440.0f);
    PlayVoices(system, wave, [&system](int i, Channel& channel) {
        ChannelGroup* group = nullptr;
        system.createChannelGroup("Wet Group", &group);
        DSP* lowPass = nullptr;
        system.createDSPByType(kDSPTypeLowPass, &lowPass);
        lowPass->setParameter(kLowPassCutoff, 2000.0f + 100.0f * static_cast<float>(i));
        group->addDSP(lowPass);
        channel.setChannelGroup(group);
    });
    ChannelGroup* master = nullptr;
    system.getMasterChannelGroup(&master);
    DSP* distortion = nullptr;
    system.createDSPByType(kDSPTypeDistortion, &distortion);
    master->addDSP(distortion);
    Reverb* reverb = nullptr;
    system.createReverb(&reverb);
    ReverbProperties hall {};
    hall.room = -1000;
    hall.decayTime = 2.0f;
    hall.decayHFRatio = 0.8f;
    hall.reflections = -1000;
    hall.reflectionsDelay = 0.02f;
    hall.reverbDelay = 0.03f;
    hall.hfReference = 5000.0f;
    hall.lfReference = 250.0f;
    hall.diffusion = 100.0f;
    hall.density = 100.0f;
    reverb->setProperties(&hall);
    reverb->set3DAttributes(&Vector3f::zero, 20.0f, 40.0f);
    reverb->setActive(true);
    MixBlocks(state, system);
}
BENCHMARK(BM_MixVoices3DWithEffectsAndReverb);

// The floor: the same output from buffers that need only adding.
void BM_SumPreResampledBuffers(benchmark::State& state)
{
    std::vector<std::vector<float>> buffers(kVoices, std::vector<float>(kBlockFrames * 2));
    for (int v = 0; v < kVoices; ++v)
        for (uint32_t i = 0; i < kBlockFrames * 2; ++i)
            buffers[v][i] = 0.3f * std::sin(0.01f * static_cast<float>(i + v));
    std::vector<float> out(kBlockFrames * 2);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (const std::vector<float>& buffer : buffers)
            for (uint32_t i = 0; i < kBlockFrames * 2; ++i)
                out[i] += buffer[i];
        benchmark::DoNotOptimize(out.data());
    }
    SetAudioRate(state);
}
BENCHMARK(BM_SumPreResampledBuffers);

} // namespace
