// Animation clips of the scene's clip blocks and the objects' animation components.
#include "BundleBuildParts.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Quaternion.h"

#include <algorithm>

namespace Velto {
namespace BundleBuild {

namespace {

// Keys of a time and three numbers; tangents smoothed as keys are added.
template<class T, class MakeValue>
void AddClipKeys(const SceneClipCurveSource& source, AnimationCurveTpl<T>& curve, MakeValue makeValue)
{
    // Each key takes four numbers (time, then x, y and z), and a short group at the end is
    // dropped. For example, 10 numbers give keys from 0–3 and 4–7, and numbers 8 and 9 are
    // ignored. Writing `i + 3 < size` keeps an empty list from underflowing.
    for (size_t i = 0; i + 3 < source.keys.size(); i += 4)
        curve.AddKeySmoothed(source.keys[i], makeValue(Vector3f(source.keys[i + 1], source.keys[i + 2],
                                                                  source.keys[i + 3])));
}

bool AddClipCurve(const SceneSource& scene, const SceneClipCurveSource& source, AnimationClip& clip,
                  std::vector<std::string>& outErrors)
{
    // Position and scale keys pass through unchanged.
    const auto same = [](const Vector3f& v) { return v; };
    // "position" and "scale" make vector curves and "rotation" makes a quaternion curve. Any other
    // kind makes a float curve on a named attribute of a class.
    if (source.kind == "position" || source.kind == "scale") {
        Vector3Curve curve;
        curve.path = source.path;
        AddClipKeys(source, curve.curve, same);
        (source.kind == "position" ? clip.GetPositionCurves() : clip.GetScaleCurves()).push_back(std::move(curve));
    } else if (source.kind == "rotation") {
        QuaternionCurve curve;
        curve.path = source.path;
        // Rotation keys are in degrees and are turned into radians before the Euler conversion.
        // For example, 90 becomes about 1.5708.
        AddClipKeys(source, curve.curve, [](const Vector3f& degrees) {
            return EulerToQuaternion(degrees * (kPI / 180.0f));
        });
        clip.GetRotationCurves().push_back(std::move(curve));
    } else {
        FloatCurve curve;
        curve.path = source.path;
        curve.attribute = source.attribute;
        curve.classID = ClassNameStringToID(source.className);
        // An unknown class name gives a negative ID. The curve is dropped and reported, but the
        // clip that holds the other curves is still made.
        if (curve.classID < 0) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": unknown class " +
                                QuotedWord(source.className));
            return false;
        }
        // Float keys come in pairs of time and value, and an odd last number is ignored.
        for (size_t i = 0; i + 1 < source.keys.size(); i += 2)
            curve.curve.AddKeySmoothed(source.keys[i], source.keys[i + 1]);
        clip.GetFloatCurves().push_back(std::move(curve));
    }
    return true;
}

} // namespace

// The scene's clips, in file order.
bool MakeSceneClips(const SceneSource& scene, BuiltObjects& built, std::vector<AnimationClip*>& outClips,
                    std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneClipSource& source : scene.clips) {
        // The clip is owned by the BuiltObjects, which destroys it when the build ends.
        AnimationClip* clip = built.Create<AnimationClip>(ClassIDs::AnimationClip);
        clip->SetName(source.name.c_str());
        clip->SetWrapMode(source.wrapMode);
        clip->SetSampleRate(source.sampleRate);
        clip->SetCompressed(source.compressed);
        for (const SceneClipCurveSource& curve : source.curves)
            ok = AddClipCurve(scene, curve, *clip, outErrors) && ok;
        for (const SceneClipEventSource& eventSource : source.events) {
            AnimationEvent event;
            event.time = eventSource.time;
            event.functionName = eventSource.functionName;
            event.data = eventSource.data;
            clip->GetEvents().push_back(std::move(event));
        }
        // A clip is listed even when some of its curves failed, so the clips stay in the scene's
        // file order.
        outClips.push_back(clip);
    }
    return ok;
}

bool AddAnimationComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                            const std::vector<AnimationClip*>& clips, std::vector<std::string>& outErrors)
{
    bool ok = true;
    // objects[i] is taken as the game object of scene.objects[i], so both lists must be the same
    // length and in the same order.
    for (size_t i = 0; i < objects.size(); ++i) {
        for (const SceneAnimationSource& settings : scene.objects[i].animations) {
            std::vector<PPtr<AnimationClip>> references;
            for (const std::string& name : settings.clips) {
                // The first clip with the name wins when several share it.
                const auto found = std::find_if(clips.begin(), clips.end(),
                                                [&name](const AnimationClip* clip) { return name == clip->GetName(); });
                if (found == clips.end()) {
                    outErrors.push_back(SceneLocation(scene, settings.line) + ": animation clip " + QuotedWord(name) +
                                        " is not a clip of this scene");
                    ok = false;
                    // An unknown name is reported and skipped. The component is still attached
                    // with the clips that were found.
                    continue;
                }
                references.emplace_back(*found);
            }
            // Each animation line of an object attaches its own Animation component.
            Animation& animation = AttachNewComponent<Animation>(*objects[i]);
            animation.SetClips(references);
            // The default clip is the first clip that was found. With none found, no default is
            // set.
            if (!references.empty())
                animation.SetDefaultClip(references.front());
            animation.SetPlayAutomatically(settings.playAutomatically);
            animation.SetWrapMode(settings.wrapMode);
            animation.SetAnimatePhysics(settings.animatePhysics);
            animation.SetCullingType(settings.cullingType);
        }
    }
    return ok;
}

} // namespace BundleBuild
} // namespace Velto
