/*
 * Implements the kit's System on the software Mixer, with output going through an AudioSink.
 * Set-up calls store values or configure the mixer, and those that init depends on refuse with
 * kErrAlreadyInitialized once it has run. init sets the mixer's voice count and starts the sink
 * with the mixer, its rate and the DSP buffer length. Running calls check the initialized flag and
 * forward to the mixer. close reverses init and is a no-op when the system is not running, so the
 * destructor can always call it.
 */
#include "Runtime/Audio/Kit/SoftwareSystem.h"

#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/NullSink.h"
#include "Runtime/Audio/Kit/SoundDecoder.h"
#include "Runtime/Utilities/File.h"

#include <algorithm>

namespace Velto::AudioKit {

namespace {

constexpr int32_t kDefaultSampleRate = 44100;
constexpr int32_t kMinSampleRate = 8000;
constexpr int32_t kMaxSampleRate = 192000;
constexpr int32_t kMaxVoices = 4096;

// The bytes of a sound file, or of its part from offset (length 0: to the end).
Result ReadSoundFile(const char* path, uint32_t offset, uint32_t length, std::vector<uint8_t>& outBytes)
{
    // A path that is not a regular file counts as missing, the same as one whose length cannot be
    // read.
    const int64_t fileLength = RegularFileExists(path) ? GetFileLength(path) : -1;
    if (fileLength < 0)
        return kErrFileNotFound;
    if (offset > fileLength)
        return kErrFileBad;
    // For a 1000-byte file at offset 200, length 0 reads the remaining 800 bytes, while a length
    // of 900 gives kErrFileEnd.
    const uint64_t available = static_cast<uint64_t>(fileLength) - offset;
    const uint64_t count = length == 0 ? available : length;
    // count is also capped at the largest int32 value.
    if (count > available || count > 0x7fffffffu)
        return kErrFileEnd;
    outBytes.resize(count);
    File file;
    if (!file.Open(path, kFileRead, kFileOpenSilent))
        return kErrFileNotFound;
    // The read is skipped when nothing remains; a short read means the file changed or failed
    // after its length was taken.
    if (count > 0 && file.Read(static_cast<int32_t>(offset), outBytes.data(), count) != count)
        return kErrFileBad;
    return kOK;
}

} // namespace

SoftwareSystem::SoftwareSystem(std::unique_ptr<AudioSink> sink)
    : m_Mixer(std::make_unique<Mixer>(kDefaultSampleRate)),
      m_Sink(sink != nullptr ? std::move(sink) : std::make_unique<NullSink>(true))
{
}

SoftwareSystem::~SoftwareSystem()
{
    // Stops the sink while the mixer still exists; the members are destroyed afterwards, sink
    // first.
    close();
}

// ---- Set-up ----

Result SoftwareSystem::getNumDrivers(int32_t* outCount)
{
    if (outCount == nullptr)
        return kErrInvalidParam;
    *outCount = m_Sink->HasDevice() ? 1 : 0;
    return kOK;
}

Result SoftwareSystem::setOutput(int32_t outputType)
{
    if (IsInitialized())
        return kErrAlreadyInitialized;
    // A sink that needs a device is swapped for a NullSink; one that does not is kept as it is.
    if (outputType == kOutputNoSound) {
        if (m_Sink->NeedsDevice())
            m_Sink = std::make_unique<NullSink>(true);
        return kOK;
    }
    // Auto-detect keeps the current sink; every other output type is refused.
    return outputType == kOutputAutoDetect ? kOK : kErrUnsupported;
}

Result SoftwareSystem::getDriver(int32_t* outDriver)
{
    if (outDriver == nullptr)
        return kErrInvalidParam;
    *outDriver = 0;
    return kOK;
}

Result SoftwareSystem::setDriver(int32_t driver)
{
    int32_t count = 0;
    getNumDrivers(&count);
    // Driver 0 is accepted even when no device exists, so callers that always pick the first
    // driver still succeed; the choice is only validated, never stored.
    return driver == 0 || driver < count ? kOK : kErrInvalidParam;
}

Result SoftwareSystem::getDriverCaps(int32_t driver, uint32_t* outCaps, int32_t* outMinFrequency,
                                     int32_t* outMaxFrequency, int32_t* outSpeakerMode)
{
    // Only driver 0 is described; each null out-pointer is skipped.
    if (driver != 0)
        return kErrInvalidParam;
    if (outCaps != nullptr)
        *outCaps = 0;
    if (outMinFrequency != nullptr)
        *outMinFrequency = kMinSampleRate;
    if (outMaxFrequency != nullptr)
        *outMaxFrequency = kMaxSampleRate;
    if (outSpeakerMode != nullptr)
        *outSpeakerMode = kSpeakerModeStereo;
    return kOK;
}

Result SoftwareSystem::setSpeakerMode(int32_t speakerMode)
{
    if (IsInitialized())
        return kErrAlreadyInitialized;
    if (speakerMode < 0 || speakerMode >= kSpeakerModeMax)
        return kErrInvalidParam;
    m_SpeakerMode = speakerMode;
    return kOK;
}

Result SoftwareSystem::setDSPBufferSize(uint32_t bufferLength, int32_t bufferCount)
{
    if (IsInitialized())
        return kErrAlreadyInitialized;
    // The length becomes the sink's block size in frames when init starts it.
    if (bufferLength < 64 || bufferLength > 16384 || bufferCount < 2 || bufferCount > 16)
        return kErrInvalidParam;
    m_BufferLength = bufferLength;
    m_BufferCount = bufferCount;
    return kOK;
}

Result SoftwareSystem::setSoftwareFormat(int32_t sampleRate)
{
    if (IsInitialized())
        return kErrAlreadyInitialized;
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
        return kErrInvalidParam;
    // Must happen before init, because init hands this rate to the sink's Start.
    m_Mixer->SetSampleRate(sampleRate);
    return kOK;
}

Result SoftwareSystem::getSoftwareFormat(int32_t* outSampleRate)
{
    if (outSampleRate == nullptr)
        return kErrInvalidParam;
    *outSampleRate = m_Mixer->GetSampleRate();
    return kOK;
}

Result SoftwareSystem::init(int32_t maxChannels, uint32_t flags, void* extraDriverData)
{
    if (IsInitialized())
        return kErrAlreadyInitialized;
    if (maxChannels < 1 || maxChannels > kMaxVoices)
        return kErrInvalidParam;
    // The voices exist before the sink starts, because Start receives the mixer itself.
    m_Mixer->SetVoiceCount(static_cast<uint32_t>(maxChannels));
    if (!m_Sink->Start(*m_Mixer, m_Mixer->GetSampleRate(), m_BufferLength)) {
        // On failure the voices are dropped and the system stays uninitialized, so init can be
        // called again.
        m_Mixer->SetVoiceCount(0);
        return kErrOutputInit;
    }
    m_Initialized = true;
    return kOK;
}

Result SoftwareSystem::setStreamBufferSize(uint32_t size, uint32_t timeUnit)
{
    if (size == 0 || (timeUnit != kTimeUnitMilliseconds && timeUnit != kTimeUnitPCM && timeUnit != kTimeUnitRawBytes))
        return kErrInvalidParam;
    m_StreamBufferSize = size;   // sounds are decoded whole; kept for the caller
    return kOK;
}

Result SoftwareSystem::setCallback(SystemCallback callback)
{
    m_Callback = callback;
    return kOK;
}

Result SoftwareSystem::set3DRolloffCallback(RolloffCallback callback)
{
    m_Mixer->SetRolloffCallback(callback);
    return kOK;
}

Result SoftwareSystem::close()
{
    if (!IsInitialized())
        return kOK;
    // The sink is stopped before sounds and voices are released and the voice count is zeroed.
    m_Sink->Stop();
    m_Mixer->ReleaseAll();
    m_Mixer->SetVoiceCount(0);
    m_Initialized = false;
    return kOK;
}

// ---- Running ----

Result SoftwareSystem::getMasterChannelGroup(ChannelGroup** outGroup)
{
    if (!IsInitialized())
        return kErrUninitialized;
    if (outGroup == nullptr)
        return kErrInvalidParam;
    *outGroup = m_Mixer->GetMasterGroup();
    return kOK;
}

Result SoftwareSystem::createChannelGroup(const char* name, ChannelGroup** outGroup)
{
    if (!IsInitialized())
        return kErrUninitialized;
    if (outGroup == nullptr)
        return kErrInvalidParam;
    *outGroup = m_Mixer->CreateGroup(name);
    return kOK;
}

Result SoftwareSystem::lockDSP()
{
    // These two calls do not check initialization, so callers can pair them at any time.
    m_Mixer->Lock();
    return kOK;
}

Result SoftwareSystem::unlockDSP()
{
    m_Mixer->Unlock();
    return kOK;
}

Result SoftwareSystem::getDSPClock(uint32_t* outHi, uint32_t* outLo)
{
    if (outHi == nullptr || outLo == nullptr)
        return kErrInvalidParam;
    // The 64-bit clock is split into two halves; 0x100000005 gives hi 1 and lo 5.
    const uint64_t clock = m_Mixer->GetClock();
    *outHi = static_cast<uint32_t>(clock >> 32);
    *outLo = static_cast<uint32_t>(clock);
    return kOK;
}

Result SoftwareSystem::update()
{
    if (!IsInitialized())
        return kErrUninitialized;
    m_Mixer->Update3D();
    // Taking the flag clears it even when no callback is set, so a later setCallback never sees an
    // old change.
    if (m_Sink->TakeDeviceListChanged() && m_Callback != nullptr)
        m_Callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    return kOK;
}

Result SoftwareSystem::begin3DStep()
{
    if (!IsInitialized())
        return kErrUninitialized;
    m_Mixer->Begin3DStep();
    return kOK;
}

Result SoftwareSystem::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // The negated comparisons also refuse NaN, which fails every comparison; distanceFactor must
    // be strictly positive.
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
        return kErrInvalidParam;
    m_Mixer->Set3DSettings(dopplerScale, distanceFactor, rolloffScale);
    return kOK;
}

Result SoftwareSystem::set3DListenerAttributes(int32_t listener, const Vector3f* position, const Vector3f* velocity,
                                               const Vector3f* forward, const Vector3f* up)
{
    if (listener != 0)
        return kErrInvalidParam;
    ListenerState state;
    // A null vector falls back to the origin, no motion, forward along z and up along y.
    state.position = position != nullptr ? *position : Vector3f::zero;
    state.velocity = velocity != nullptr ? *velocity : Vector3f::zero;
    state.forward = forward != nullptr ? *forward : Vector3f::zAxis;
    state.up = up != nullptr ? *up : Vector3f::yAxis;
    m_Mixer->SetListener(state);
    return kOK;
}

Result SoftwareSystem::createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound** outSound)
{
    if (!IsInitialized())
        return kErrUninitialized;
    if (nameOrData == nullptr || outSound == nullptr)
        return kErrInvalidParam;
    *outSound = nullptr;
    std::unique_ptr<SoundData> data;
    const int32_t suggestedType = info != nullptr ? info->suggestedSoundType : kSoundTypeUnknown;
    if ((mode & kModeOpenMemory) != 0) {
        // Memory mode has no file to measure, so the length must come from info.
        if (info == nullptr || info->length == 0)
            return kErrInvalidParam;
        data = DecodeSound(reinterpret_cast<const uint8_t*>(nameOrData), info->length, suggestedType);
    } else {
        std::vector<uint8_t> bytes;
        const Result read =
            ReadSoundFile(nameOrData, info != nullptr ? info->fileOffset : 0, info != nullptr ? info->length : 0, bytes);
        if (read != kOK)
            return read;
        // With no info, the whole file is read from offset 0.
        data = DecodeSound(bytes.data(), bytes.size(), suggestedType);
    }
    if (data == nullptr)
        return kErrFormat;
    // Stored so the mixer's sound carries the flags it was created with.
    data->mode = mode;
    *outSound = m_Mixer->AddSound(std::move(data));
    return kOK;
}

Result SoftwareSystem::playSound(int32_t channelIndex, Sound* sound, bool paused, Channel* outChannel)
{
    if (!IsInitialized())
        return kErrUninitialized;
    return m_Mixer->Play(channelIndex, sound, paused, outChannel);
}

Result SoftwareSystem::createDSPByType(int32_t type, DSP** outDSP)
{
    if (!IsInitialized())
        return kErrUninitialized;
    if (outDSP == nullptr)
        return kErrInvalidParam;
    *outDSP = m_Mixer->CreateDSP(type);
    return kOK;
}

Result SoftwareSystem::createReverb(Reverb** outReverb)
{
    if (!IsInitialized())
        return kErrUninitialized;
    if (outReverb == nullptr)
        return kErrInvalidParam;
    *outReverb = m_Mixer->CreateReverb();
    return kOK;
}

} // namespace Velto::AudioKit
