/*
 * Turns an audio clip's serialized bytes or streamed-file range into audio kit sounds and hands
 * out paused voices of them. Transfer reads either the encoded bytes or, for a clip streamed from
 * disk, the location of its range. AfterDataRead or ActivateAfterLoad then calls LoadSound, which
 * makes the sound through CreateSound with the mode GetKitMode chooses. Decoded and compressed
 * sounds free the bytes once made, while memory streams keep them. CreateChannel gives non-stream
 * voices one shared sound, hardware streams a new sound per call, and software streams an idle
 * pooled sound before making another.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

using namespace AudioKit;

// The two modes differ only in the 3D or 2D bit; GetKitMode adds the load bits.
constexpr uint32_t kKitMode3D = kMode3DCustomRolloff | kModeMpegSearch | kModeSoftware | kMode3D | kModeLoopNormal;
constexpr uint32_t kKitMode2D = kMode3DCustomRolloff | kModeMpegSearch | kModeSoftware | kMode2D | kModeLoopNormal;
constexpr TransferMetaFlags kClipFieldFlags = 0x10;
// The load-mode bit set when AfterDataRead already made the sound on the loading thread.
constexpr int32_t kLoadModeReadOnLoadingThread = 2;

// Sound types the kit can keep compressed in memory and decode while playing.
bool IsCompressibleType(int32_t type)
{
    static constexpr int32_t kTypes[] = {2, 9, 10, 12, 13, 17, 20, 21, 22};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// A paused voice counts as busy as well, so CreatePooledStreamChannel reuses only a stopped or
// finished voice.
bool IsBusy(const Channel& channel)
{
    bool playing = false;
    bool paused = false;
    channel.isPlaying(&playing);
    channel.getPaused(&paused);
    return playing || paused;
}

} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(AudioClip, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(AudioClip)

AudioClip::AudioClip(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioClip::~AudioClip()
{
    // Stops every voice and releases every sound of the clip, so none outlives it.
    ReleaseSounds();
}

// ---- Serialization ----

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.TransferSInt32(m_Format, "m_Format", kClipFieldFlags);
    transfer.TransferSInt32(m_Type, "m_Type", kClipFieldFlags);
    TransferBoolAsUInt8(transfer, m_3D, "m_3D", kClipFieldFlags);
    TransferBoolAsUInt8(transfer, m_UseHardware, "m_UseHardware", kClipFieldFlags);
    transfer.Align();
    transfer.Transfer(m_LoadType, "m_Stream", kClipFieldFlags);
    if constexpr (TransferFunction::kIsReading) {
        // A streamed clip keeps only where its bytes lie in the streamed-resource file.
        if (m_LoadType == kAudioClipStreamFromDisk)
            transfer.SelectResourceImage(kStreamingResourceImage);
        // Reset on every read so a clip read again without a resource image drops its old range.
        m_StreamedResource = StreamedResource();
        // When the range was found, m_AudioData is not in this stream and stays empty; the sound
        // is made from the file range.
        if (transfer.HasSelectedResourceImage()) {
            transfer.GetStreamedResourceInfo(m_StreamedResource);
            transfer.SelectResourceImage(-1);
            m_AudioData.clear();
            return;
        }
    } else if constexpr (TransferFunction::kIsWriting) {
        // A clip that holds no bytes of its own (it plays from its streamed
        // file) is written with the bytes read back from that file.
        std::vector<uint8_t> streamedBytes;
        if (!GetBytesToWrite(streamedBytes)) {
            transfer.ReportFailure();
            return;
        }
        // An empty m_AudioData means the bytes come from GetBytesToWrite; a clip with neither
        // writes an empty array.
        std::vector<uint8_t>& bytes = m_AudioData.empty() ? streamedBytes : m_AudioData;
        // A streamed clip's bytes go to the file's streamed-resource image when it has one.
        if (m_LoadType == kAudioClipStreamFromDisk && transfer.WriteStreamedResource(bytes))
            return;
        transfer.Transfer(bytes, "m_AudioData");
        transfer.Align();
        return;
    }
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}

bool AudioClip::GetBytesToWrite(std::vector<uint8_t>& outStreamedBytes) const
{
    outStreamedBytes.clear();
    // Bytes still held are written as they are, so outStreamedBytes stays empty.
    if (!m_AudioData.empty())
        return true;
    if (m_StreamedResource.path.empty()) {
        if (m_Sound == nullptr && m_StreamInstances.empty())
            return true;   // a clip without sound data
        VELTO_ERROR("AudioClip '%s': its encoded bytes were freed once its sound was made; the clip cannot be "
                    "written",
                    GetName());
        return false;
    }
    const StreamedResource& resource = m_StreamedResource;
    const int64_t fileLength = RegularFileExists(resource.path) ? GetFileLength(resource.path) : -1;
    // The end is summed in 64 bits so offset plus size cannot wrap. With offset 100, size 50 and a
    // 120-byte file, end 150 exceeds the length and the read is refused.
    const uint64_t end = static_cast<uint64_t>(resource.offset) + resource.size;
    File file;
    if (resource.size > 0 && fileLength >= 0 && end <= static_cast<uint64_t>(fileLength) &&
        resource.offset <= static_cast<uint32_t>(INT32_MAX) && file.Open(resource.path, kFileRead, kFileOpenSilent)) {
        outStreamedBytes.resize(resource.size);
        if (file.Read(static_cast<int32_t>(resource.offset), outStreamedBytes.data(), resource.size) == resource.size)
            return true;
    }
    VELTO_ERROR("AudioClip '%s': its %u streamed bytes at offset %u of '%s' cannot be read back; the clip cannot "
                "be written",
                GetName(), resource.size, resource.offset, resource.path.c_str());
    outStreamedBytes.clear();
    return false;
}

// ---- Loading ----

void AudioClip::AfterDataRead()
{
    LoadSound();
}

void AudioClip::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Skipped when bit 2 is set, since AfterDataRead made the sound then.
    if ((loadMode & kLoadModeReadOnLoadingThread) == 0)
        LoadSound();
}

uint32_t AudioClip::GetKitMode() const
{
    const uint32_t base = m_3D ? kKitMode3D : kKitMode2D;
    // A clip with a streamed range always streams from its file, whatever its load type.
    if (!m_StreamedResource.path.empty())
        return base | kModeCreateStream;
    uint32_t mode = base | kModeOpenMemory;
    if (m_LoadType == kAudioClipCompressedInMemory)
        mode |= IsCompressibleType(m_Type) ? kModeCreateCompressedSample : kModeCreateStream;
    return mode;
}

CreateSoundExInfo AudioClip::FillCreateInfo() const
{
    CreateSoundExInfo info {};
    info.cbsize = sizeof(CreateSoundExInfo);
    const bool streamed = !m_StreamedResource.path.empty();
    // A memory sound passes the bytes as the name, so length tells the kit how many bytes to read;
    // a file range gives its size and offset.
    info.length = streamed ? m_StreamedResource.size : static_cast<uint32_t>(m_AudioData.size());
    info.fileOffset = streamed ? m_StreamedResource.offset : 0;
    info.numChannels = m_ChannelCount;
    info.defaultFrequency = m_Frequency;
    info.format = m_Format;
    info.suggestedSoundType = m_Type;
    return info;
}

bool AudioClip::CheckStreamedRange() const
{
    const int64_t fileLength =
        RegularFileExists(m_StreamedResource.path) ? GetFileLength(m_StreamedResource.path) : -1;
    const uint64_t end = static_cast<uint64_t>(m_StreamedResource.offset) + m_StreamedResource.size;
    if (fileLength >= 0 && end <= static_cast<uint64_t>(fileLength))
        return true;
    VELTO_ERROR("AudioClip '%s': %u bytes at offset %u lie outside the streamed file '%s' (%lld bytes); no sound",
                GetName(), m_StreamedResource.size, m_StreamedResource.offset, m_StreamedResource.path.c_str(),
                static_cast<long long>(fileLength));
    return false;
}

Sound* AudioClip::CreateSound()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return nullptr;
    const uint32_t mode = GetKitMode();
    if (!m_StreamedResource.path.empty()) {
        if (!CheckStreamedRange())
            return nullptr;
        return manager->CreateKitSound(m_StreamedResource.path.c_str(), FillCreateInfo(), mode, m_UseHardware);
    }
    if (m_AudioData.empty())
        return nullptr;
    Sound* sound = manager->CreateKitSound(reinterpret_cast<const char*>(m_AudioData.data()), FillCreateInfo(),
                                           mode, m_UseHardware);
    // The kit holds decoded and compressed samples itself; a memory stream keeps reading the bytes.
    if (sound != nullptr && (mode & kModeCreateStream) == 0)
        std::vector<uint8_t>().swap(m_AudioData);
    return sound;
}

void AudioClip::ReadFormat()
{
    int32_t type = 0;
    int32_t format = 0;
    // Only channel count and bits per sample are kept; the sound's own type and format go into
    // locals and are dropped.
    m_Sound->getFormat(&type, &format, &m_ChannelCount, &m_BitsPerSample);
    float frequency = 0.0f;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = static_cast<int32_t>(frequency);
}

bool AudioClip::LoadSound()
{
    // Releasing first lets LoadSound run again without leaving the previous sound or its pooled
    // instances behind.
    ReleaseSounds();
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
        return false;
    const bool stream = IsStream();
    // A software stream's first sound becomes the first pooled instance, with no voice yet.
    if (stream && !m_UseHardware)
        m_StreamInstances.push_back({m_Sound, Channel()});
    ReadFormat();
    if (stream && m_UseHardware) {
        // Only read for its format: every voice of a hardware stream gets a sound of its own.
        m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReleaseSounds()
{
    // For a software stream m_Sound is one of the instance sounds, so only the instances are
    // released and it is not released twice.
    if (m_StreamInstances.empty()) {
        if (m_Sound != nullptr)
            m_Sound->release();
    } else {
        for (AudioClipStreamInstance& instance : m_StreamInstances) {
            if (instance.channel)
                instance.channel.stop();
            instance.sound->release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

void AudioClip::ReloadSound()
{
    // With neither bytes nor a streamed range there is nothing to make a sound from, so the object
    // is reread from its file to get the bytes back.
    if (m_AudioData.empty() && m_StreamedResource.path.empty()) {
        if (PersistentManager* persistent = GetPersistentManager())
            persistent->RereadObjectFromFile(*this);
        return;
    }
    LoadSound();
}

// ---- Voices ----

Channel AudioClip::CreatePooledStreamChannel()
{
    AudioManager* manager = GetAudioManager();
    for (AudioClipStreamInstance& instance : m_StreamInstances) {
        // m_Sound follows the instance being tried, so afterwards it points to the sound handed
        // out or the last one tried.
        m_Sound = instance.sound;
        if (IsBusy(instance.channel))
            continue;
        // The idle voice may still be recorded against a source; that source is stopped before the
        // sound is played again.
        if (AudioSource* previous = GetAudioSourceOfChannel(instance.channel))
            previous->Stop();
        Channel channel;
        // Plays on any free kit channel (-1), paused, so the caller can set the voice up before it
        // starts.
        if (manager != nullptr && manager->GetSystem()->playSound(-1, instance.sound, true, &channel) == kOK &&
            channel) {
            instance.channel = channel;
            return channel;
        }
    }
    // No pooled sound could play, so another is made. CreateSound returns null without a manager,
    // so manager is set on the call below.
    Sound* sound = CreateSound();
    if (sound == nullptr)
        return Channel();
    Channel channel = manager->PlayKitSound(sound, true);
    if (!channel) {
        // Nothing would ever release a sound kept outside the instances: release it now.
        sound->release();
        return Channel();
    }
    m_Sound = sound;
    m_StreamInstances.push_back({sound, channel});
    return channel;
}

Channel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return Channel();
    Channel channel;
    if (!IsStream()) {
        // Every voice of a decoded or compressed clip plays the one shared sound.
        if (m_Sound != nullptr)
            channel = manager->PlayKitSound(m_Sound, true);
    } else if (m_UseHardware) {
        // A hardware stream gets a sound per voice: the previous one is released and a new one
        // made for this voice.
        if (m_Sound != nullptr)
            m_Sound->release();
        m_Sound = CreateSound();
        if (m_Sound != nullptr)
            channel = manager->PlayKitSound(m_Sound, true);
    } else {
        channel = CreatePooledStreamChannel();
    }
    if (channel)
        channel.setMode(m_3D ? kMode3D : kMode2D);
    return channel;
}

float AudioClip::GetLength() const
{
    if (m_Sound == nullptr)
        return 0.0f;
    uint32_t milliseconds = 0;
    m_Sound->getLength(&milliseconds, kTimeUnitMilliseconds);
    // The kit reports whole milliseconds, so 2500 gives 2.5 seconds. A hardware stream has no
    // m_Sound until its first voice, so it reads 0.
    return static_cast<float>(milliseconds) / 1000.0f;
}

size_t AudioClip::GetRuntimeMemorySize() const
{
    // Capacity rather than size, since that is the memory the vector holds.
    return m_LoadType == kAudioClipCompressedInMemory ? m_AudioData.capacity() : 0;
}

} // namespace Velto
