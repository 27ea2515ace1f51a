/*
 * Tests for AudioClip: how the 3D flag, load type and sound type pick the kit mode bits, and how
 * clips build sounds from WAVE and AIFF bytes, then free or keep those bytes. The serialized-form
 * tests cover inline bytes and ranges of a streamed-resource image, and when writing a clip back
 * succeeds or is refused. ClipHeader, ReadClip and WriteImage build the serialized bytes and image
 * files that go through StreamReadTransfer. Clips made here are owned by ScopedObject; clips
 * loaded through PathNamePersistentManager are deleted with DeleteObjectInstance while the manager
 * still exists.
 */
#include "Runtime/Audio/AudioClip.h"

#include "AudioComponentTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Velto {
namespace {

using namespace AudioKit;
using Testing::MakeClip;
using Testing::ScopedObject;
using AudioClipTests = Testing::AudioComponentTests;

// ---- Kit mode ----

struct ModeCase {
    bool is3D;
    int32_t loadType;
    int32_t type;
    uint32_t expected;
};
// Each row gives the exact value GetKitMode must return. The named flags ORed onto the base show
// what load type adds: load type 1 adds compressed-sample for types 13 and 20 but stream for 24,
// while load type 2 adds neither because no streamed file is set.
const ModeCase kModeCases[] = {
    {true, 0, 20, 0x4008052u | kModeOpenMemory},
    {false, 0, 20, 0x400804au | kModeOpenMemory},
    {true, 1, 13, 0x4008052u | kModeOpenMemory | kModeCreateCompressedSample},
    {true, 1, 20, 0x4008052u | kModeOpenMemory | kModeCreateCompressedSample},
    {true, 1, 24, 0x4008052u | kModeOpenMemory | kModeCreateStream},
    {true, 2, 20, 0x4008052u | kModeOpenMemory},   // without a streamed file: decoded whole
};

TEST(AudioClipModeTests, ModeBitsFollowTheLoadTypeAndSoundType)
{
    // This is a plain TEST, not the fixture, so this object is set up before any clip is created
    // and lives through the whole loop.
    Testing::ObjectModelReady ready;
    for (const ModeCase& c : kModeCases) {
        // The trace names the failing row by its load type and sound type.
        SCOPED_TRACE(testing::Message() << c.loadType << " " << c.type);
        ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
        clip->Set3D(c.is3D);
        clip->SetLoadType(static_cast<AudioClipLoadType>(c.loadType));
        clip->SetType(c.type);
        // LoadSound is never called, so the mode comes from the three settings alone.
        EXPECT_EQ(clip->GetKitMode(), c.expected);
    }
}

// ---- Sounds from data ----

TEST_F(AudioClipTests, ADecodedClipFreesItsDataAndReportsExactLength)
{
    // 110250 mono samples at 44100 Hz give 110250 / 44100 = 2.5 s. Once this clip is decoded, its
    // byte vector is emptied and its runtime memory size falls to 0.
    ScopedObject<AudioClip> clip = MakeClip(std::vector<float>(110250, 0.1f), true, 44100);
    EXPECT_TRUE(clip->GetAudioData().empty());
    EXPECT_EQ(clip->GetRuntimeMemorySize(), 0u);
    EXPECT_FLOAT_EQ(clip->GetLength(), 2.5f);
    uint32_t frames = 0;
    // In PCM units the length counts frames, which for one channel equals the 110250 samples
    // passed in.
    clip->GetSound()->getLength(&frames, kTimeUnitPCM);
    EXPECT_EQ(frames, 110250u);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    // The samples are given as floats, yet the clip reports 16 bits per sample.
    EXPECT_EQ(clip->GetBitsPerSample(), 16);
}

TEST_F(AudioClipTests, AiffClipsDecodeAndTruncateTheirRate)
{
    struct Case {
        const char* name;
        double rate;
        int32_t channels;
        int32_t frequencyOut;
    };
    // The frequency is truncated, not rounded: 22050.9 gives 22050 and 7999.999 gives 7999, not
    // 8000.
    const Case cases[] = {
        {"22,050.9 Hz is stored as 22,050", 22050.9, 1, 22050},
        {"44,100 Hz stereo", 44100.0, 2, 44100},
        {"just below 8,000 Hz", 7999.999, 1, 7999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
        clip->SetAudioData(Testing::MakeAiffBytes(std::vector<float>(2000 * c.channels, 0.1f), c.channels, c.rate));
        clip->SetType(kSoundTypeAiff);
        ASSERT_TRUE(clip->LoadSound());
        EXPECT_EQ(clip->GetFrequency(), c.frequencyOut);
        EXPECT_EQ(clip->GetChannelCount(), c.channels);
        EXPECT_EQ(clip->GetBitsPerSample(), 16);
        uint32_t frames = 0;
        clip->GetSound()->getLength(&frames, kTimeUnitPCM);
        EXPECT_EQ(frames, 2000u);
    }
}

TEST_F(AudioClipTests, AMemoryStreamKeepsItsDataAndPoolsItsSounds)
{
    ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
    clip->SetAudioData(Testing::MakeWavBytes(std::vector<float>(4410, 0.1f), 1, 22050));
    // The type is left unknown, yet LoadSound succeeds and reports the WAVE header's 22050 Hz, so
    // the format is taken from the bytes themselves.
    clip->SetType(kSoundTypeUnknown);
    clip->SetLoadType(kAudioClipCompressedInMemory);
    ASSERT_TRUE(clip->LoadSound());
    EXPECT_FALSE(clip->GetAudioData().empty());
    // In this load type the bytes stay, and the runtime size is the vector's capacity, not its
    // size.
    EXPECT_EQ(clip->GetRuntimeMemorySize(), clip->GetAudioData().capacity());
    EXPECT_EQ(clip->GetFrequency(), 22050);
    // LoadSound alone already makes one pooled stream instance.
    EXPECT_EQ(clip->CountStreamInstances(), 1u);

    // Three voices at once hold three sounds; a finished one is reused.
    Channel voices[3];
    // Each voice is unpaused so that it keeps playing. Three voices playing at once need three
    // instances.
    for (Channel& voice : voices) {
        voice = clip->CreateChannel();
        ASSERT_TRUE(voice);
        voice.setPaused(false);
    }
    EXPECT_EQ(clip->CountStreamInstances(), 3u);
    // Stopping voice 1 frees its instance, so the next CreateChannel reuses it and the count stays
    // at 3.
    voices[1].stop();
    EXPECT_TRUE(clip->CreateChannel());
    EXPECT_EQ(clip->CountStreamInstances(), 3u);
    // ReleaseSounds drops every pooled instance and the clip's own sound.
    clip->ReleaseSounds();
    EXPECT_EQ(clip->CountStreamInstances(), 0u);
    EXPECT_EQ(clip->GetSound(), nullptr);
}

TEST_F(AudioClipTests, AClipWithoutDataOrUndecodableDataHasNoSound)
{
    // A clip with no data fails LoadSound, has length 0 and yields a Channel that tests false.
    ScopedObject<AudioClip> empty = ScopedObject<AudioClip>::Create();
    EXPECT_FALSE(empty->LoadSound());
    EXPECT_FLOAT_EQ(empty->GetLength(), 0.0f);
    EXPECT_FALSE(empty->CreateChannel());

    // A WAVE file cut inside its header.
    std::vector<uint8_t> truncated = Testing::MakeWavBytes(std::vector<float>(1000, 0.1f), 1, 44100);
    truncated.resize(30);
    ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
    clip->SetAudioData(truncated);
    clip->SetType(kSoundTypeWav);
    EXPECT_FALSE(clip->LoadSound());
    // The decode failure is recorded as a format error in the audio manager's last error.
    EXPECT_EQ(GetAudioManagerLastError().code, kErrFormat);
    EXPECT_FALSE(clip->CreateChannel());
}

// ---- Serialized form ----

Testing::StreamBuilder ClipHeader(int32_t loadType)
{
    // The fields go in serialized order: name, sound format, sound type, two single bytes, padding
    // to alignment, then the load type. Callers append the data part after this.
    Testing::StreamBuilder stream;
    stream.String("clip").Put<int32_t>(kSoundFormatPCM16).Put<int32_t>(kSoundTypeWav);
    stream.Put<uint8_t>(1).Put<uint8_t>(0).Align().Put<int32_t>(loadType);
    return stream;
}

// The bytes are read from memory at offset 0. The streaming image, if given, sits in slot 2 of the
// image table and every other slot is null.
void ReadClip(AudioClip& clip, const std::vector<uint8_t>& bytes, ResourceImage* streaming = nullptr)
{
    MemoryReadSource source(bytes.data(), bytes.size());
    StreamReadTransfer transfer(source, 0);
    // With the default null argument every slot is empty, so only inline data can be read.
    ResourceImage* images[kResourceImageKindCount] = {nullptr, nullptr, streaming};
    transfer.SetResourceImages(images, kResourceImageKindCount);
    clip.TransferRead(transfer);
}

// Writes a streamed-resource image holding the bytes at offset 37, between
// 37 bytes of padding on either side.
constexpr uint32_t kImageOffset = 37;
// The file holds 37 'x' bytes, the data, then 37 more. The range therefore starts at 37 and ends
// 37 bytes short of the file's end.
void WriteImage(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    const std::vector<char> padding(kImageOffset, 'x');
    file.write(padding.data(), static_cast<std::streamsize>(padding.size()));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.write(padding.data(), static_cast<std::streamsize>(padding.size()));
}

TEST_F(AudioClipTests, InlineDataRoundTripsAndATruncatedStreamIsRefused)
{
    const std::vector<uint8_t> wav = Testing::MakeWavBytes(std::vector<float>(100, 0.1f), 1, 44100);
    // The inline form is the header, an int32 byte count, the bytes, then padding to alignment.
    Testing::StreamBuilder stream = ClipHeader(0);
    stream.Put<int32_t>(static_cast<int32_t>(wav.size()));
    for (uint8_t byte : wav)
        stream.Put(byte);
    stream.Align();
    ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
    ReadClip(*clip.Get(), stream.Get());
    EXPECT_EQ(clip->GetAudioData(), wav);
    // Writing the fields back must reproduce the input exactly, padding included.
    EXPECT_EQ(Testing::WriteFields(*clip.Get()), stream.Get());
    EXPECT_TRUE(clip->LoadSound());

    // The byte count says more than the stream holds: nothing is read.
    Testing::StreamBuilder truncated = ClipHeader(0);
    // The count claims 100000 bytes but only 4 follow, so the clip is left with no data and
    // LoadSound fails.
    truncated.Put<int32_t>(100000).Put<uint32_t>(0);
    ScopedObject<AudioClip> bad = ScopedObject<AudioClip>::Create();
    ReadClip(*bad.Get(), truncated.Get());
    EXPECT_TRUE(bad->GetAudioData().empty());
    EXPECT_FALSE(bad->LoadSound());
}

TEST_F(AudioClipTests, StreamedClipsRoundTripThroughTheStreamedResourceImage)
{
    Testing::TemporaryDirectory directory;
    const std::string path = directory.Path() + "/sharedassets0.assets";
    // The streamed-resource image is the serialized file's path with ".streamingResourceImage"
    // appended.
    const std::string imagePath = path + ".streamingResourceImage";
    const std::vector<uint8_t> first = Testing::MakeWavBytes(std::vector<float>(441, 0.1f), 1, 44100);
    const std::vector<uint8_t> second = Testing::MakeWavBytes(std::vector<float>(882, -0.2f), 1, 22050);
    const auto makeClip = [](const std::vector<uint8_t>& wav, AudioClipLoadType loadType) {
        ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
        clip->SetAudioData(wav);
        clip->SetType(kSoundTypeWav);
        clip->SetLoadType(loadType);
        return clip;
    };
    {
        ScopedObject<AudioClip> streamedA = makeClip(first, kAudioClipStreamFromDisk);
        ScopedObject<AudioClip> inMemory = makeClip(first, kAudioClipCompressedInMemory);
        ScopedObject<AudioClip> streamedB = makeClip(second, kAudioClipStreamFromDisk);
        // Objects get local IDs 1, 2 and 3 in list order, which the reads below rely on.
        ASSERT_TRUE(WriteSerializedFile(path, {streamedA.Get(), inMemory.Get(), streamedB.Get()}));
    }
    // The streamed clips' bytes follow one another in the image; the other clip stays inline.
    std::string image;
    ASSERT_TRUE(ReadFileToString(image, imagePath));
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    // The image holds first then second back to back, with no header or padding between them.
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), expected);

    struct Loaded {
        int32_t localID;
        uint32_t offset;
        uint32_t size;
        float length;
    };
    // The second clip starts where the first ends. Lengths are 441 / 44100 = 0.01 s and 882 /
    // 22050 = 0.04 s.
    const Loaded loaded[] = {
        {1, 0, static_cast<uint32_t>(first.size()), 0.01f},
        {3, static_cast<uint32_t>(first.size()), static_cast<uint32_t>(second.size()), 0.04f},
    };
    std::vector<Object*> objects;
    {
        PathNamePersistentManager manager(2);
        for (const Loaded& expect : loaded) {
            SCOPED_TRACE(expect.localID);
            AudioClip* const clip =
                DynamicObjectCast<AudioClip>(PPtrToObject(manager.InstanceIDForPathAndLocalID(path, expect.localID)));
            ASSERT_NE(clip, nullptr);
            objects.push_back(clip);
            // A streamed clip loaded from the file holds no bytes of its own, only a path, offset
            // and size in the image.
            EXPECT_TRUE(clip->GetAudioData().empty());
            EXPECT_EQ(clip->GetStreamedResource().path, imagePath);
            EXPECT_EQ(clip->GetStreamedResource().offset, expect.offset);
            EXPECT_EQ(clip->GetStreamedResource().size, expect.size);
            ASSERT_TRUE(clip->LoadSound());
            EXPECT_FLOAT_EQ(clip->GetLength(), expect.length);
        }
        AudioClip* const inMemory = DynamicObjectCast<AudioClip>(PPtrToObject(manager.InstanceIDForPathAndLocalID(path, 2)));
        ASSERT_NE(inMemory, nullptr);
        objects.push_back(inMemory);
        EXPECT_TRUE(inMemory->GetStreamedResource().path.empty());
        // No LoadSound call comes first; the in-memory clip's length is already set once it is
        // loaded.
        EXPECT_FLOAT_EQ(inMemory->GetLength(), 0.01f);
        // Loaded objects are deleted here, before the manager goes out of scope.
        for (Object* object : objects)
            DeleteObjectInstance(object);
    }

    // Written again without a streamed clip, the file loses its image: a
    // stale one would make the reader take the inline data for a place in it.
    {
        ScopedObject<AudioClip> inMemory = makeClip(first, kAudioClipCompressedInMemory);
        ASSERT_TRUE(WriteSerializedFile(path, {inMemory.Get()}));
    }
    // Writing again with no streamed clip removes the image written before.
    EXPECT_FALSE(RegularFileExists(imagePath));
}

TEST_F(AudioClipTests, AStreamedClipReadsItsRangeOfTheResourceImage)
{
    Testing::TemporaryDirectory directory;
    const std::string path = directory.Path() + "/level.streamingResourceImage";
    const std::vector<uint8_t> wav = Testing::MakeWavBytes(std::vector<float>(441, 0.1f), 1, 44100);
    WriteImage(path, wav);
    ResourceImage image(path, true);
    Testing::StreamBuilder stream = ClipHeader(kAudioClipStreamFromDisk);
    // Unlike the inline form, the streamed form is a uint32 size followed by a uint32 offset into
    // the image.
    stream.Put<uint32_t>(static_cast<uint32_t>(wav.size())).Put<uint32_t>(kImageOffset);
    ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
    ReadClip(*clip.Get(), stream.Get(), &image);
    EXPECT_TRUE(clip->GetAudioData().empty());
    EXPECT_EQ(clip->GetStreamedResource().path, path);
    EXPECT_EQ(clip->GetStreamedResource().offset, kImageOffset);
    // Stream-from-disk with a resolved image path sets the create-stream bit.
    EXPECT_NE(clip->GetKitMode() & kModeCreateStream, 0u);
    ASSERT_TRUE(clip->LoadSound());
    EXPECT_FLOAT_EQ(clip->GetLength(), 0.01f);

    // A range past the file's end gives no sound and one error line.
    Testing::StreamBuilder outside = ClipHeader(kAudioClipStreamFromDisk);
    // The size alone is far past the file's end. Also, 0x20 + 0xfffffff0 = 0x100000010 does not
    // fit in 32 bits, so the case also covers an end that wraps.
    outside.Put<uint32_t>(0xfffffff0u).Put<uint32_t>(0x20u);
    ScopedObject<AudioClip> bad = ScopedObject<AudioClip>::Create();
    ReadClip(*bad.Get(), outside.Get(), &image);
    const size_t before = m_Console.Reports().size();
    EXPECT_FALSE(bad->LoadSound());
    // Exactly one console report is added by the failed load.
    EXPECT_EQ(m_Console.Reports().size(), before + 1);
}

// ---- Writing a clip back ----

// A clip read from a file plays from its streamed-resource range and holds
// no bytes of its own; written again, it takes the bytes from that range.
TEST_F(AudioClipTests, AStreamedClipWrittenBackKeepsItsBytes)
{
    Testing::TemporaryDirectory directory;
    const std::string imagePath = directory.Path() + "/level.streamingResourceImage";
    const std::vector<uint8_t> wav = Testing::MakeWavBytes(std::vector<float>(441, 0.1f), 1, 44100);
    WriteImage(imagePath, wav);
    ResourceImage image(imagePath, true);
    struct Case {
        const char* name;
        int32_t loadType;
    };
    // One case per load type: both read the same size and offset, but only the first goes through
    // ReadClip.
    for (const Case& c : {Case {"streamed", kAudioClipStreamFromDisk}, Case {"kept in memory", kAudioClipCompressedInMemory}}) {
        SCOPED_TRACE(c.name);
        Testing::StreamBuilder stream = ClipHeader(c.loadType);
        stream.Put<uint32_t>(static_cast<uint32_t>(wav.size())).Put<uint32_t>(kImageOffset);
        ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
        if (c.loadType == kAudioClipStreamFromDisk) {
            ReadClip(*clip.Get(), stream.Get(), &image);
        } else {
            // A clip of another load type read with a resource image of its own.
            MemoryReadSource source(stream.Get().data(), stream.Get().size());
            StreamReadTransfer transfer(source, 0);
            // Here the image sits in slot 0 and is selected explicitly, yet the clip still records
            // the image path.
            ResourceImage* images[kResourceImageKindCount] = {&image, nullptr, nullptr};
            transfer.SetResourceImages(images, kResourceImageKindCount);
            transfer.SelectResourceImage(0);
            clip->TransferRead(transfer);
        }
        ASSERT_TRUE(clip->GetAudioData().empty());
        ASSERT_EQ(clip->GetStreamedResource().path, imagePath);

        // Written inline (no streamed image): the bytes follow the header.
        Testing::StreamBuilder inlineForm = ClipHeader(c.loadType);
        inlineForm.Put<int32_t>(static_cast<int32_t>(wav.size()));
        for (uint8_t byte : wav)
            inlineForm.Put(byte);
        inlineForm.Align();
        // Written without an image, the clip fetches its bytes from the image range and emits the
        // inline form under its own load type.
        EXPECT_EQ(Testing::WriteFields(*clip.Get()), inlineForm.Get());

        // Written into a serialized file and read back: the same sound.
        const std::string path = directory.Path() + "/copy" + std::to_string(c.loadType) + ".assets";
        ASSERT_TRUE(WriteSerializedFile(path, {clip.Get()}));
        PathNamePersistentManager manager(2);
        AudioClip* const copy = DynamicObjectCast<AudioClip>(PPtrToObject(manager.InstanceIDForPathAndLocalID(path, 1)));
        ASSERT_NE(copy, nullptr);
        EXPECT_FLOAT_EQ(copy->GetLength(), 0.01f);   // its sound was made when it was loaded
        DeleteObjectInstance(copy);
    }
}

TEST_F(AudioClipTests, AClipWhoseBytesAreGoneIsNotWritten)
{
    Testing::TemporaryDirectory directory;
    const std::vector<uint8_t> wav = Testing::MakeWavBytes(std::vector<float>(441, 0.1f), 1, 44100);
    struct Case {
        const char* name;
        bool streamed;          // else decoded from data of its own
        const char* message;
    };
    const Case cases[] = {
        {"its streamed file is gone", true, "cannot be read back; the clip cannot be written"},
        {"its bytes were freed once decoded", false, "were freed once its sound was made; the clip cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedObject<AudioClip> clip = ScopedObject<AudioClip>::Create();
        if (c.streamed) {
            const std::string imagePath = directory.Path() + "/gone.streamingResourceImage";
            // Here the image is just the WAVE bytes, so the range starts at offset 0.
            ASSERT_TRUE(WriteBytesToFile(wav.data(), wav.size(), imagePath));
            ResourceImage image(imagePath, true);
            Testing::StreamBuilder stream = ClipHeader(kAudioClipStreamFromDisk);
            stream.Put<uint32_t>(static_cast<uint32_t>(wav.size())).Put<uint32_t>(0);
            ReadClip(*clip.Get(), stream.Get(), &image);
            // The image is deleted after reading, so the range can no longer be read when the clip
            // is written.
            ASSERT_TRUE(DeletePathRecursive(imagePath));
        } else {
            clip->SetAudioData(wav);
            clip->SetType(kSoundTypeWav);
            ASSERT_TRUE(clip->LoadSound());
            // Decoding emptied the bytes, so there is nothing left to write.
            ASSERT_TRUE(clip->GetAudioData().empty());
        }
        const std::string path = directory.Path() + "/refused.assets";
        const size_t before = m_Console.Reports().size();
        EXPECT_FALSE(WriteSerializedFile(path, {clip.Get()}));
        // A refused write leaves no file behind.
        EXPECT_FALSE(RegularFileExists(path));
        ASSERT_GT(m_Console.Reports().size(), before);
        // The first report added by this write must contain the case's message; on failure the
        // full message is printed.
        EXPECT_NE(m_Console.Reports()[before].message.find(c.message), std::string::npos)
            << m_Console.Reports()[before].message;
    }
    // A clip that never had data writes as an empty clip.
    ScopedObject<AudioClip> empty = ScopedObject<AudioClip>::Create();
    // An empty clip is written successfully, unlike a clip whose bytes can no longer be found.
    EXPECT_TRUE(WriteSerializedFile(directory.Path() + "/empty.assets", {empty.Get()}));
}

} // namespace
} // namespace Velto
