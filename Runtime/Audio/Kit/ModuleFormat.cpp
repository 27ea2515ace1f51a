#include "Runtime/Audio/Kit/ModuleFormat.h"

#include "Runtime/Audio/Kit/Mixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace Velto::AudioKit {

namespace {

constexpr size_t kTitleBytes = 20;
constexpr size_t kSampleCount = 31;
constexpr size_t kSampleHeaderBytes = 30;
constexpr size_t kSongLengthAt = kTitleBytes + kSampleCount * kSampleHeaderBytes;   // 950
constexpr size_t kOrdersAt = kSongLengthAt + 2;                                    // 952
constexpr size_t kOrderCount = 128;
constexpr size_t kTagAt = kOrdersAt + kOrderCount;                                  // 1080
constexpr size_t kPatternsAt = kTagAt + 4;                                          // 1084
constexpr int kRows = 64;
constexpr double kPaulaClock = 3546894.6;   // Hz: the sample rate of a note is this over its period
constexpr int kDefaultSpeed = 6;             // ticks a row
constexpr int kDefaultTempo = 125;           // a tick lasts 2.5 / tempo seconds
constexpr int kMinPeriod = 113;
constexpr int kMaxPeriod = 856;
constexpr float kChannelGain = 0.5f;

uint16_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The channel count a tag names, 0 for none.
int ChannelsOfTag(const uint8_t* tag)
{
    for (const char* fourChannels : {"M.K.", "M!K!", "FLT4", "4CHN"})
        if (std::memcmp(tag, fourChannels, 4) == 0)
            return 4;
    if (std::memcmp(tag + 1, "CHN", 3) == 0 && (tag[0] == '6' || tag[0] == '8'))
        return tag[0] - '0';
    return 0;
}

struct ModuleSample {
    const int8_t* data = nullptr;
    uint32_t length = 0;   // bytes
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;   // bytes; a loop needs more than 2
    int volume = 0;            // 0..64
};

struct Cell {
    int sample = 0;   // 1..31, 0 none
    int period = 0;   // 0 none
    int effect = 0;
    int param = 0;
};

struct Module {
    int channels = 0;
    int songLength = 0;
    std::array<uint8_t, kOrderCount> orders {};
    const uint8_t* patterns = nullptr;
    std::array<ModuleSample, kSampleCount> samples {};

    Cell CellAt(int pattern, int row, int channel) const
    {
        const uint8_t* p = patterns + ((static_cast<size_t>(pattern) * kRows + row) * channels + channel) * 4;
        return {(p[0] & 0xf0) | (p[2] >> 4), ((p[0] & 0x0f) << 8) | p[1], p[2] & 0x0f, p[3]};
    }
};

// Reads the header, the patterns and the samples; false when anything lies
// outside the bytes or out of range.
bool ParseModule(const uint8_t* bytes, size_t size, Module& module)
{
    if (bytes == nullptr || size < kPatternsAt)
        return false;
    module.channels = ChannelsOfTag(bytes + kTagAt);
    module.songLength = bytes[kSongLengthAt];
    if (module.channels == 0 || module.songLength < 1 || module.songLength > static_cast<int>(kOrderCount))
        return false;
    std::memcpy(module.orders.data(), bytes + kOrdersAt, kOrderCount);
    const int patternCount = *std::max_element(module.orders.begin(), module.orders.end()) + 1;
    if (patternCount > static_cast<int>(kOrderCount))
        return false;
    const size_t patternBytes = static_cast<size_t>(patternCount) * kRows * module.channels * 4;
    if (size - kPatternsAt < patternBytes)
        return false;
    module.patterns = bytes + kPatternsAt;
    size_t offset = kPatternsAt + patternBytes;
    for (size_t i = 0; i < kSampleCount; ++i) {
        const uint8_t* header = bytes + kTitleBytes + i * kSampleHeaderBytes;
        ModuleSample& sample = module.samples[i];
        sample.length = ReadBE16(header + 22) * 2u;
        sample.volume = std::min<int>(header[25], 64);
        sample.loopStart = ReadBE16(header + 26) * 2u;
        sample.loopLength = ReadBE16(header + 28) * 2u;
        if (sample.length > size - offset)
            return false;
        sample.data = reinterpret_cast<const int8_t*>(bytes + offset);
        offset += sample.length;
        // A loop past the sample's end is cut to it; one that starts past it plays once.
        if (sample.loopStart >= sample.length)
            sample.loopLength = 0;
        sample.loopLength = std::min(sample.loopLength, sample.length - std::min(sample.loopStart, sample.length));
    }
    return true;
}

struct ChannelState {
    const ModuleSample* sample = nullptr;
    double position = 0.0;   // bytes into the sample
    bool playing = false;
    int period = 0;
    int volume = 0;
    int effect = 0;
    int param = 0;
};

// Plays the song row by row into interleaved stereo frames.
class ModuleRenderer {
public:
    explicit ModuleRenderer(const Module& module) : m_Module(module), m_Channels(module.channels) {}

    std::vector<float> Render()
    {
        std::vector<bool> played(kOrderCount * kRows, false);
        int order = 0;
        int row = 0;
        const size_t maxFrames = static_cast<size_t>(kModuleRate) * kModuleMaxSeconds;
        while (order < m_Module.songLength && m_Frames.size() / 2 < maxFrames) {
            const size_t visit = static_cast<size_t>(order) * kRows + row;
            if (played[visit])
                break;   // a jump back: the song would repeat from here
            played[visit] = true;
            m_Jump = -1;
            m_Break = -1;
            if (!PlayRow(m_Module.orders[static_cast<size_t>(order)], row))
                break;
            if (m_Jump >= 0 || m_Break >= 0) {
                order = m_Jump >= 0 ? m_Jump : order + 1;
                row = m_Break >= 0 ? std::min(m_Break, kRows - 1) : 0;
            } else if (++row == kRows) {
                row = 0;
                ++order;
            }
        }
        m_Frames.resize(std::min(m_Frames.size(), maxFrames * 2));
        return std::move(m_Frames);
    }

private:
    // False when the row stops the song (speed 0).
    bool PlayRow(int pattern, int row)
    {
        for (int c = 0; c < m_Module.channels; ++c)
            if (!StartCell(m_Channels[static_cast<size_t>(c)], m_Module.CellAt(pattern, row, c)))
                return false;
        for (int tick = 0; tick < m_Speed; ++tick) {
            if (tick > 0)
                for (ChannelState& channel : m_Channels)
                    ApplyTickEffect(channel);
            RenderTick();
        }
        return true;
    }

    bool StartCell(ChannelState& channel, const Cell& cell)
    {
        if (cell.sample >= 1 && cell.sample <= static_cast<int>(kSampleCount)) {
            channel.sample = &m_Module.samples[static_cast<size_t>(cell.sample - 1)];
            channel.volume = channel.sample->volume;
        }
        if (cell.period != 0 && channel.sample != nullptr) {
            channel.period = std::clamp(cell.period, kMinPeriod, kMaxPeriod);
            channel.position = cell.effect == 0x9 ? cell.param * 256.0 : 0.0;
            channel.playing = channel.position < channel.sample->length;
        }
        channel.effect = cell.effect;
        channel.param = cell.param;
        switch (cell.effect) {
        case 0xB: m_Jump = cell.param; break;
        case 0xC: channel.volume = std::min(cell.param, 64); break;
        case 0xD: m_Break = (cell.param >> 4) * 10 + (cell.param & 0x0f); break;
        case 0xF:
            if (cell.param == 0)
                return false;
            if (cell.param < 32)
                m_Speed = cell.param;
            else
                m_Tempo = cell.param;
            break;
        default: break;
        }
        return true;
    }

    static void ApplyTickEffect(ChannelState& channel)
    {
        switch (channel.effect) {
        case 0x1: channel.period = std::max(channel.period - channel.param, kMinPeriod); break;
        case 0x2: channel.period = std::min(channel.period + channel.param, kMaxPeriod); break;
        case 0xA: {
            const int up = channel.param >> 4;
            channel.volume = std::clamp(channel.volume + (up != 0 ? up : -(channel.param & 0x0f)), 0, 64);
            break;
        }
        default: break;
        }
    }

    void RenderTick()
    {
        const size_t frames = static_cast<size_t>(kModuleRate) * 5 / (2 * static_cast<size_t>(m_Tempo));
        const size_t start = m_Frames.size();
        m_Frames.resize(start + frames * 2, 0.0f);
        for (size_t c = 0; c < m_Channels.size(); ++c) {
            // Left, right, right, left; then again for six and eight channels.
            const size_t side = (c % 4 == 0 || c % 4 == 3) ? 0 : 1;
            RenderChannel(m_Channels[c], m_Frames.data() + start + side, frames);
        }
    }

    static void RenderChannel(ChannelState& channel, float* out, size_t frames)
    {
        if (!channel.playing || channel.sample == nullptr || channel.period == 0)
            return;
        const ModuleSample& sample = *channel.sample;
        const double step = kPaulaClock / channel.period / kModuleRate;
        const float gain = static_cast<float>(channel.volume) / 64.0f * kChannelGain;
        const bool loops = sample.loopLength > 2;
        const double end = loops ? sample.loopStart + sample.loopLength : sample.length;
        for (size_t i = 0; i < frames; ++i) {
            if (channel.position >= end) {
                if (!loops) {
                    channel.playing = false;
                    return;
                }
                channel.position = sample.loopStart + std::fmod(channel.position - sample.loopStart, sample.loopLength);
            }
            out[2 * i] += static_cast<float>(sample.data[static_cast<size_t>(channel.position)]) / 128.0f * gain;
            channel.position += step;
        }
    }

    const Module& m_Module;
    std::vector<ChannelState> m_Channels;
    std::vector<float> m_Frames;
    int m_Speed = kDefaultSpeed;
    int m_Tempo = kDefaultTempo;
    int m_Jump = -1;
    int m_Break = -1;
};

} // namespace

std::unique_ptr<SoundData> DecodeModule(const uint8_t* bytes, size_t size)
{
    Module module;
    if (!ParseModule(bytes, size, module))
        return nullptr;
    std::vector<float> frames = ModuleRenderer(module).Render();
    if (frames.empty())
        return nullptr;
    auto data = std::make_unique<SoundData>();
    data->frames = static_cast<uint32_t>(frames.size() / 2);
    data->channels = 2;
    data->frequency = static_cast<float>(kModuleRate);
    data->type = kSoundTypeMod;
    data->format = kSoundFormatPCM16;
    data->bits = 16;
    data->encodedBytes = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    const float lastLeft = frames[frames.size() - 2];
    const float lastRight = frames[frames.size() - 1];
    frames.push_back(lastLeft);   // guard frame
    frames.push_back(lastRight);
    data->samples = std::move(frames);
    return data;
}

} // namespace Velto::AudioKit
