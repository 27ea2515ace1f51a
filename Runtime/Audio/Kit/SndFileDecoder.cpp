/*
 * Decodes WAVE, AIFF or MPEG layer III bytes held in memory into the kit's SoundData by having
 * libsndfile read them through virtual I/O callbacks over a MemoryFile cursor. DecodeWithSndFile
 * opens the bytes and refuses a container other than the one asked for, or an unsupported channel
 * count or rate. It then reads float frames in fixed chunks until the library returns none and
 * checks for errors and truncation. Finally it fills the sound's fields, zeroes non-finite samples
 * and appends a copy of the last frame as a guard frame.
 */
#include "Runtime/Audio/Kit/SndFileDecoder.h"

#include "Runtime/Audio/Kit/Mixer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Velto::AudioKit {

namespace {

// The encoded bytes as a read-only file for the library.
struct MemoryFile {
    // Callers keep position within [0, size]: MemorySeek refuses any target outside it, and
    // MemoryRead advances only by what it copied.
    const uint8_t* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->size;
}

// Offsets are checked against the base before adding, so the sum never leaves [0, size]; for
// example, size 100 with SEEK_END and offset -10 gives position 90, while SEEK_END with offset 5
// returns -1.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file.position; break;
    case SEEK_END: base = file.size; break;
    default: return -1;
    }
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > file.size - base))
        return -1;
    file.position = base + offset;
    return file.position;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    // Clamping means a request past the end returns fewer bytes rather than failing; at position
    // 90 of 100, a request for 4096 copies 10.
    const sf_count_t available = std::max<sf_count_t>(0, file.size - file.position);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, available);
    if (n > 0)
        std::memcpy(destination, file.bytes + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*)
{
    // The file is opened with SFM_READ only, so writing always reports zero bytes.
    return 0;   // read only
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

// Lets a unique_ptr call sf_close on every return path once the file has opened.
struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Caps the frame total at the largest int32 value so it fits the uint32_t frames field.
constexpr sf_count_t kMaxFrames = 0x7fffffff;
constexpr sf_count_t kReadFrames = 4096;
constexpr int kMaxRate = 768000;

bool IsContainer(int format, SndFileContainer container)
{
    // Only the major type is compared, so a file libsndfile opens as AIFF is still refused when
    // kWave was asked for; MPEG must also have the layer III subtype.
    const int major = format & SF_FORMAT_TYPEMASK;
    switch (container) {
    case SndFileContainer::kWave: return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    case SndFileContainer::kAiff: return major == SF_FORMAT_AIFF;
    case SndFileContainer::kMpeg:
        return major == SF_FORMAT_MPEG && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III;
    }
    return false;
}

int32_t SoundTypeOf(SndFileContainer container)
{
    switch (container) {
    case SndFileContainer::kWave: return kSoundTypeWav;
    case SndFileContainer::kAiff: return kSoundTypeAiff;
    case SndFileContainer::kMpeg: return kSoundTypeMpeg;
    }
    return kSoundTypeUnknown;
}

// The kit's sample format and bits per sample of a coding: 8-bit and float
// data keep their own format, everything else reads as 16-bit PCM with the
// bits it was stored with (compressed codings count as 16).
void DescribeCoding(int format, SoundData& data)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: data.format = kSoundFormatPCM8; data.bits = 8; break;
    case SF_FORMAT_PCM_24: data.format = kSoundFormatPCM16; data.bits = 24; break;
    case SF_FORMAT_PCM_32: data.format = kSoundFormatPCM16; data.bits = 32; break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_MPEG_LAYER_III: data.format = kSoundFormatPCMFloat; data.bits = 32; break;
    case SF_FORMAT_DOUBLE: data.format = kSoundFormatPCMFloat; data.bits = 64; break;
    default: data.format = kSoundFormatPCM16; data.bits = 16; break;
    }
}

} // namespace

std::unique_ptr<SoundData> DecodeWithSndFile(const uint8_t* bytes, size_t size, SndFileContainer container)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    // Declared before the SNDFILE handle, so the handle is closed before this cursor goes out of
    // scope.
    MemoryFile memory {bytes, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io {&MemoryLength, &MemorySeek, &MemoryRead, &MemoryWrite, &MemoryTell};
    SF_INFO info {};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (file == nullptr || !IsContainer(info.format, container))
        return nullptr;
    // Only mono or stereo at a positive rate up to kMaxRate is accepted.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.samplerate > kMaxRate)
        return nullptr;
    // Integer data that fills its whole range reads as [-1, 1).
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const size_t channels = static_cast<size_t>(info.channels);
    std::vector<float> samples;
    sf_count_t frames = 0;
    for (;;) {
        // The buffer grows by one chunk before each read; after 8192 stereo frames it is resized
        // to (8192 + 4096) * 2 = 24576 floats.
        samples.resize(static_cast<size_t>(frames + kReadFrames) * channels);
        // Each chunk lands directly after the frames already read, so no copying between reads is
        // needed.
        const sf_count_t read = sf_readf_float(file.get(), samples.data() + frames * info.channels, kReadFrames);
        if (read <= 0)
            break;
        frames += read;
        // Checked inside the loop, so an oversized stream is refused before the buffer can grow
        // any further.
        if (frames > kMaxFrames)
            return nullptr;
    }
    // sf_error catches a failure that ended the read loop early, which a short read alone would
    // not distinguish from the end of the data.
    if (frames == 0 || sf_error(file.get()) != SF_ERR_NO_ERROR)
        return nullptr;
    // A declared length longer than what decoded means the data was cut short.
    if (info.frames > 0 && info.frames < SF_COUNT_MAX && frames < info.frames)
        return nullptr;
    auto data = std::make_unique<SoundData>();
    data->frames = static_cast<uint32_t>(frames);
    data->channels = info.channels;
    data->frequency = static_cast<float>(info.samplerate);
    data->type = SoundTypeOf(container);
    DescribeCoding(info.format, *data);
    // Saturates rather than wraps for inputs of 4 GiB or more.
    data->encodedBytes = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    const size_t count = static_cast<size_t>(frames) * channels;
    // Trims the unused tail of the last chunk and adds room for one guard frame.
    samples.resize(count + channels);
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
    // frames is at least one here, so count - channels never underflows; the guard repeats the
    // last decoded frame.
    for (size_t c = 0; c < channels; ++c)   // guard frame
        samples[count + c] = samples[count - channels + c];
    data->samples = std::move(samples);
    return data;
}

} // namespace Velto::AudioKit
