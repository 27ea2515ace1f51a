// Audio clips of the scene's audio-clip lines and the objects' listeners and sources.
#include "BundleBuildParts.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/File.h"

#include <map>

namespace Velto {
namespace BundleBuild {

namespace {

// Adds the audio listeners and sources after each object's Transform.
// Keys of 4 numbers (time, value, in and out slope), sorted by time; no keys
// leave the curve as it is.
void AssignAudioCurve(AnimationCurve& curve, const std::vector<float>& numbers)
{
    if (numbers.empty())
        return;
    std::vector<Keyframe> keys;
    // Keys are groups of time, value, in slope and out slope, and a short group at the end is
    // dropped. One to three numbers therefore assign an empty key list rather than leaving the
    // curve as it is.
    for (size_t i = 0; i + 3 < numbers.size(); i += 4)
        keys.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]);
    curve.Assign(keys.data(), keys.data() + keys.size());
    // Sorting puts keys given in any order in the source into ascending time.
    curve.Sort();
}

} // namespace

bool MakeAudioClips(const SceneSource& scene, BuiltObjects& built, std::map<std::string, AudioClip*>& outClips,
                    std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneAudioClipSource& source : scene.audioClips) {
        const std::string path = ResolveSceneFile(scene, source.line, source.file);
        // A missing file gives -1, which the length check below rejects.
        const int64_t length = RegularFileExists(path) ? GetFileLength(path) : -1;
        std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
        // Empty files, files over 0x7fffffff bytes and failed reads are reported. The other clips
        // are still made.
        if (length <= 0 || length > 0x7fffffff || !ReadFileBytes(path, bytes.data(), bytes.size())) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": " + path + " cannot be read");
            ok = false;
            continue;
        }
        AudioClip* clip = built.Create<AudioClip>(ClassIDs::AudioClip);
        clip->SetName(source.name.c_str());
        clip->SetAudioData(std::move(bytes));
        // The type is always set to WAV, whatever the bytes hold.
        clip->SetType(AudioKit::kSoundTypeWav);
        clip->Set3D(source.is3D);
        clip->SetLoadType(static_cast<AudioClipLoadType>(source.loadType));
        // A later clip with the same name replaces the earlier one in the map, though both are
        // made.
        outClips[source.name] = clip;
    }
    return ok;
}

void AddAudioComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                        const std::map<std::string, AudioClip*>& clips)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObjectSource& source = scene.objects[i];
        if (source.audioListener) {
            // The listener is made by class ID and reset to its defaults before it is attached.
            Component* listener = static_cast<Component*>(CreateObjectOfClass(ClassIDs::AudioListener));
            listener->ResetToDefaults();
            objects[i]->AddComponentInternal(listener);
        }
        // Sources are added after the object's listener, one for each audio-source line.
        for (const SceneAudioSourceSource& settings : source.audioSources) {
            auto* audio = CreateObjectOfClass<AudioSource>();
            audio->ResetToDefaults();
            const auto clip = clips.find(settings.clip);
            // An unknown or empty clip name gives a source with no clip, and no error is reported.
            audio->SetAudioClip(clip != clips.end() ? clip->second : nullptr);
            audio->SetLoop(settings.loop);
            audio->SetPlayOnAwake(settings.playOnAwake);
            audio->SetVolume(settings.volume);
            audio->SetPitch(settings.pitch);
            audio->SetMinDistance(settings.minDistance);
            audio->SetMaxDistance(settings.maxDistance);
            audio->SetRolloffMode(settings.rolloffMode);
            AssignAudioCurve(audio->GetRolloffCustomCurve(), settings.rolloffCurve);
            AssignAudioCurve(audio->GetPanLevelCustomCurve(), settings.panLevelCurve);
            AssignAudioCurve(audio->GetSpreadCustomCurve(), settings.spreadCurve);
            objects[i]->AddComponentInternal(audio);
        }
    }
}

} // namespace BundleBuild
} // namespace Velto
