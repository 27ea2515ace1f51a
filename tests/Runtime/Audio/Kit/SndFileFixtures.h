#pragma once
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Sound files written by libsndfile into memory, as fixtures for the kit's
// decoders: codings the tests cannot write by hand (MPEG, ADPCM ...).
namespace Velto::Testing {

// A growing in-memory file the encoder writes into (it seeks back to fill in
// its header when it closes).
struct SndFileMemoryOutput {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;

    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        SndFileMemoryOutput& out = Of(user);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? out.position : Length(user);
        if (base + offset < 0)
            return -1;
        out.position = base + offset;
        return out.position;
    }
    static sf_count_t Read(void* destination, sf_count_t count, void* user)
    {
        SndFileMemoryOutput& out = Of(user);
        const sf_count_t n = std::min(count, std::max<sf_count_t>(0, Length(user) - out.position));
        if (n > 0)
            std::memcpy(destination, out.bytes.data() + out.position, static_cast<size_t>(n));
        out.position += n;
        return n;
    }
    static sf_count_t Write(const void* source, sf_count_t count, void* user)
    {
        SndFileMemoryOutput& out = Of(user);
        if (out.position + count > Length(user))
            out.bytes.resize(static_cast<size_t>(out.position + count));
        std::memcpy(out.bytes.data() + out.position, source, static_cast<size_t>(count));
        out.position += count;
        return count;
    }
    static sf_count_t Tell(void* user) { return Of(user).position; }
    static SndFileMemoryOutput& Of(void* user) { return *static_cast<SndFileMemoryOutput*>(user); }
};

// The bytes of a file of the format (SF_FORMAT_* type | coding) holding the
// interleaved samples. Empty with the reason in `why` when this machine's
// library cannot write it.
inline std::vector<uint8_t> EncodeWithSndFile(int format, int32_t channels, int32_t rate,
                                              const std::vector<float>& samples, std::string& why)
{
    SndFileMemoryOutput out;
    SF_VIRTUAL_IO io {&SndFileMemoryOutput::Length, &SndFileMemoryOutput::Seek, &SndFileMemoryOutput::Read,
                      &SndFileMemoryOutput::Write, &SndFileMemoryOutput::Tell};
    SF_INFO info {};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    if (!sf_format_check(&info)) {
        why = "libsndfile cannot write format " + std::to_string(format) + " here";
        return {};
    }
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (file == nullptr) {
        why = std::string("libsndfile cannot write format ") + std::to_string(format) + " here: " + sf_strerror(nullptr);
        return {};
    }
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    if (written != frames) {
        why = "libsndfile wrote only part of the fixture";
        return {};
    }
    return out.bytes;
}

} // namespace Velto::Testing
