/*
 * Decodes a tracker module held in memory into a SoundData of stereo float frames at kModuleRate,
 * using libopenmpt. LoadModule probes the header and creates a module set to play once.
 * DecodeModule renders it in blocks until the library stops or kModuleMaxSeconds is reached, then
 * pads to the library's own duration and appends the guard frame. SoundTypeOfFormat maps the
 * library's "type" metadata onto the kit's sound types.
 */
#include "Runtime/Audio/Kit/ModuleFormat.h"

#include "Runtime/Audio/Kit/Mixer.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace Velto::AudioKit {

namespace {

constexpr size_t kRenderFrames = 4096;

struct ModuleDestroyer {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using ModulePointer = std::unique_ptr<openmpt_module, ModuleDestroyer>;

// The kit's sound type of the library's format name.
int32_t SoundTypeOfFormat(openmpt_module* module)
{
    // The library hands back an allocated string that must be returned through openmpt_free_string
    // below. A null name is read as empty, so it falls to kSoundTypeMod like any other unlisted
    // format.
    const char* name = openmpt_module_get_metadata(module, "type");
    const std::string_view format = name != nullptr ? name : "";
    int32_t type = kSoundTypeMod;
    if (format == "it" || format == "mptm")
        type = kSoundTypeIt;
    else if (format == "xm")
        type = kSoundTypeXm;
    else if (format == "s3m")
        type = kSoundTypeS3m;
    openmpt_free_string(name);
    return type;
}

ModulePointer LoadModule(const uint8_t* bytes, size_t size)
{
    int error = 0;
    const int probe = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, bytes, size, size,
                                                &openmpt_log_func_silent, nullptr, &openmpt_error_func_ignore,
                                                nullptr, &error, nullptr);
    // Only a definite failure or error is rejected here; any other probe result still goes on to
    // creation, which yields null when the bytes do not load.
    if (probe == OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE || probe == OPENMPT_PROBE_FILE_HEADER_RESULT_ERROR)
        return nullptr;
    // The song plays once: at its end the library stops rendering.
    const openmpt_module_initial_ctl controls[] = {{"play.at_end", "stop"}, {nullptr, nullptr}};
    ModulePointer module(openmpt_module_create_from_memory2(bytes, size, &openmpt_log_func_silent, nullptr,
                                                            &openmpt_error_func_ignore, nullptr, &error, nullptr,
                                                            controls));
    if (module != nullptr)
        openmpt_module_set_repeat_count(module.get(), 0);
    return module;
}

} // namespace

std::unique_ptr<SoundData> DecodeModule(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    ModulePointer module = LoadModule(bytes, size);
    if (module == nullptr)
        return nullptr;
    const size_t maxFrames = static_cast<size_t>(kModuleRate) * kModuleMaxSeconds;
    std::vector<float> frames;
    size_t count = 0;
    // Each pass grows frames by a whole block before reading. A short read leaves an unwritten
    // tail, which the next pass overwrites from count * 2. The loop ends when the library renders
    // nothing or maxFrames is reached.
    while (count < maxFrames) {
        const size_t block = std::min(kRenderFrames, maxFrames - count);
        frames.resize((count + block) * 2);
        const size_t rendered =
            openmpt_module_read_interleaved_float_stereo(module.get(), kModuleRate, block, frames.data() + count * 2);
        if (rendered == 0)
            break;
        count += rendered;
    }
    // The library's last tick can end short of the song's length by a part
    // of a tick; the song lasts as long as the library times it.
    const double seconds = openmpt_module_get_duration_seconds(module.get());
    // For example, a reported duration of 2.5 seconds at a module rate of 48000 gives 120000
    // frames. A non-finite or non-positive duration counts as 0.
    const size_t songFrames =
        std::isfinite(seconds) && seconds > 0.0 ? static_cast<size_t>(std::llround(seconds * kModuleRate)) : 0;
    frames.resize(count * 2);
    // First drops the unwritten tail. Count then becomes the larger of the rendered frames and the
    // song length capped at maxFrames; frames past the rendered ones become silence in the resize
    // below.
    count = std::max(count, std::min(songFrames, maxFrames));
    if (count == 0)
        return nullptr;
    frames.resize((count + 1) * 2, 0.0f);
    // Count is at least 1 here, so the last real frame at count * 2 - 2 exists to be copied.
    frames[count * 2] = frames[count * 2 - 2];   // guard frame
    frames[count * 2 + 1] = frames[count * 2 - 1];
    auto data = std::make_unique<SoundData>();
    data->frames = static_cast<uint32_t>(count);
    data->channels = 2;
    data->frequency = static_cast<float>(kModuleRate);
    data->type = SoundTypeOfFormat(module.get());
    data->format = kSoundFormatPCM16;
    data->bits = 16;
    // The encoded size is clamped so that a buffer above the 32-bit range does not wrap.
    data->encodedBytes = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    data->samples = std::move(frames);
    return data;
}

} // namespace Velto::AudioKit
