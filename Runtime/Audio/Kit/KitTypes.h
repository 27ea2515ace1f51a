#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

// Numbers, records and callbacks of the audio kit: the software mixer the
// audio manager, clips and sources drive. The call names of the kit's classes
// are the ones the audio code has always used, so that each audio operation
// reads as the sequence of kit calls it makes.
namespace Velto::AudioKit {

class Channel;
class System;

// Every kit call answers a result; 0 is success. The numbers the engine tests
// for are 25 (format) and 36 (invalid handle); texts come from ErrorString.
using Result = int32_t;
enum : Result {
    kOK = 0,
    kErrAlreadyInitialized = 1,
    kErrBadCommand = 2,
    kErrChannelAlloc = 3,
    kErrFileNotFound = 10,
    kErrFileBad = 11,
    kErrFileEnd = 12,
    kErrFormat = 25,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrMemory = 44,
    kErrNotReady = 52,
    kErrOutputInit = 60,
    kErrUninitialized = 70,
    kErrUnsupported = 71,
    kErrInternal = 90,
    kLastResult = 97,
};

// The kit's text for a result: "No errors." for 0, one text per code up to
// 97, "Unknown error." for anything else.
const char* ErrorString(Result result);

// Mode bits of sounds and channels.
enum : uint32_t {
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateCompressedSample = 0x200,
    kModeOpenMemory = 0x800,
    kModeMpegSearch = 0x8000,
    kMode3DCustomRolloff = 0x4000000,
};

// Time units of lengths and positions.
enum TimeUnit : uint32_t {
    kTimeUnitMilliseconds = 1,
    kTimeUnitPCM = 2,
    kTimeUnitRawBytes = 8,
};

// Output types for setOutput; only the no-sound output can be chosen.
enum OutputType : int32_t {
    kOutputAutoDetect = 0,
    kOutputNoSound = 2,
};

// Speaker modes (the mixer always mixes stereo; the mode is stored).
enum SpeakerMode : int32_t {
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeMax = 8,
};

// Delay types of Channel::setDelay; only the DSP-clock start is kept.
enum DelayType : int32_t {
    kDelayDSPClockStart = 1,
};

// System callback types.
enum SystemCallbackType : int32_t {
    kSystemCallbackDeviceListChanged = 0,
};

// Sound types a create-info record may suggest.
enum SoundType : int32_t {
    kSoundTypeUnknown = 0,
    kSoundTypeAiff = 2,
    kSoundTypeIt = 10,
    kSoundTypeMod = 12,
    kSoundTypeMpeg = 13,
    kSoundTypeS3m = 17,
    kSoundTypeWav = 20,
    kSoundTypeXm = 21,
    kSoundTypePlatformDecoder = 24,
};

// Effect-unit types of System::createDSPByType; the kit numbering. Any other
// type makes a unit that passes the sound through unchanged.
enum DSPType : int32_t {
    kDSPTypeUnknown = 0,
    kDSPTypeLowPass = 3,
    kDSPTypeHighPass = 5,
    kDSPTypeEcho = 6,
    kDSPTypeDistortion = 8,
    kDSPTypeChorus = 12,
    kDSPTypeSfxReverb = 17,
};

// Parameter indices of DSP::setParameter, per unit type. Ranges and defaults
// are given by EffectUnit's parameter tables.
enum LowPassParameter : int32_t {
    kLowPassCutoff = 0,      // Hz, 10 .. 22000, default 5000
    kLowPassResonance = 1,   // 1 (flat) .. 10, default 1
};
enum HighPassParameter : int32_t {
    kHighPassCutoff = 0,      // Hz, 10 .. 22000, default 5000
    kHighPassResonance = 1,   // 1 (flat) .. 10, default 1
};
enum EchoParameter : int32_t {
    kEchoDelay = 0,         // ms, 10 .. 5000, default 500
    kEchoDecayRatio = 1,    // each echo's level over the one before, 0 .. 1, default 0.5
    kEchoMaxChannels = 2,   // 0 .. 16, default 0; kept, the echo is always stereo
    kEchoDryMix = 3,        // 0 .. 1, default 1
    kEchoWetMix = 4,        // 0 .. 1, default 1
};
enum DistortionParameter : int32_t {
    kDistortionLevel = 0,   // 0 (clean) .. 1, default 0.5
};
enum ChorusParameter : int32_t {
    kChorusDryMix = 0,    // 0 .. 1, default 0.5
    kChorusWetMix1 = 1,   // first tap, 0 .. 1, default 0.5
    kChorusWetMix2 = 2,   // second tap, a quarter cycle behind the first, default 0.5
    kChorusWetMix3 = 3,   // third tap, a quarter cycle behind the second, default 0.5
    kChorusDelay = 4,     // ms, 0.1 .. 100, default 40
    kChorusRate = 5,      // Hz, 0 .. 20, default 0.8
    kChorusDepth = 6,     // the delay swings by this fraction of itself, 0 .. 1, default 0.03
    kChorusFeedback = 7,  // 0 .. 1, default 0
};
enum SfxReverbParameter : int32_t {
    kSfxReverbDryLevel = 0,           // mB, -10000 .. 0, default 0
    kSfxReverbRoom = 1,               // mB, -10000 .. 0, default -10000
    kSfxReverbRoomHF = 2,             // mB, -10000 .. 0, default 0
    kSfxReverbRoomRolloffFactor = 3,  // 0 .. 10, default 0; kept (a unit has no distance)
    kSfxReverbDecayTime = 4,          // s, 0.1 .. 20, default 1
    kSfxReverbDecayHFRatio = 5,       // 0.1 .. 2, default 0.5
    kSfxReverbReflectionsLevel = 6,   // mB, -10000 .. 1000, default -10000
    kSfxReverbReflectionsDelay = 7,   // s, 0 .. 0.3, default 0.02
    kSfxReverbReverbLevel = 8,        // mB, -10000 .. 2000, default 0
    kSfxReverbReverbDelay = 9,        // s, 0 .. 0.1, default 0.04
    kSfxReverbDiffusion = 10,         // %, 0 .. 100, default 100
    kSfxReverbDensity = 11,           // %, 0 .. 100, default 100
    kSfxReverbHFReference = 12,       // Hz, 20 .. 20000, default 5000
    kSfxReverbRoomLF = 13,            // mB, -10000 .. 0, default 0
    kSfxReverbLFReference = 14,       // Hz, 20 .. 1000, default 250
};

// Sample formats reported by Sound::getFormat.
enum SoundFormat : int32_t {
    kSoundFormatNone = 0,
    kSoundFormatPCM8 = 1,
    kSoundFormatPCM16 = 2,
    kSoundFormatPCMFloat = 5,
};

// Extra arguments of System::createSound, filled by the clip code: the
// suggested type at byte offset 116, the codec-policy pointer at 120. The
// mixer reads length and fileOffset; it finds the format in the data itself.
struct CreateSoundExInfo {
    int32_t cbsize;
    uint32_t length;              // bytes of the encoded data (memory) or of the file part
    uint32_t fileOffset;          // where the file part starts
    int32_t numChannels;
    int32_t defaultFrequency;
    int32_t format;
    uint32_t reserved[23];
    int32_t suggestedSoundType;   // byte offset 116
    uint32_t* audioQueuePolicy;   // byte offset 120; read by nothing
};

// The kit's reverb property record: 31 words, in the order of the fields below.
struct ReverbProperties {
    int32_t instance;
    int32_t environment;
    float environmentSize;
    float environmentDiffusion;
    int32_t room;
    int32_t roomHF;
    int32_t roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    int32_t reverb;
    float reverbDelay;
    float reverbPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    float airAbsorptionHF;
    float hfReference;
    float lfReference;
    float roomRolloffFactor;
    float diffusion;
    float density;
    uint32_t flags;
};
static_assert(sizeof(ReverbProperties) == 31 * 4);

// Called by the kit on the thread that calls System::update (the device list
// changed). Answers a kit result.
using SystemCallback = Result (*)(System* system, int32_t type, void* commandData1, void* commandData2);

// Asked for the attenuation of a 3D channel with the custom-rolloff mode at a
// distance. Called on the main thread (from the 3D setters and
// System::update) with the DSP lock held; the answer is clamped to [0, 1].
// userData is the channel's user data, as Channel::getUserData answers it
// (handed along so that the answer needs no second call into the kit).
using RolloffCallback = float (*)(Channel channel, void* userData, float distance);

} // namespace Velto::AudioKit
