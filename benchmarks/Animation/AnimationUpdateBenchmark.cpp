// One Animation's update (stepping, blending and writing 60 bound curves
// for 3 playing states) against evaluating the 180 clip curves alone.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace Velto {
namespace {

constexpr int kBoneCount = 20;   // x 3 channels = 60 bound curves
constexpr int kClipCount = 3;
// With 31 keys at t = k / 30, the keys fall every 1/30 s from 0 to 1 inclusive.
constexpr int kKeyCount = 31;    // over one looping second
// Each benchmark iteration advances the time by one frame at 60 frames per second.
constexpr double kFrame = 1.0 / 60.0;

// The seed shifts the sample time, so curves that use the same function still get different keys:
// seed 5 samples the function over 5..6. The keys are assigned first, and then the tangents of
// every key are smoothed.
template<class T>
void FillCurve(AnimationCurveTpl<T>& curve, int seed, T (*value)(float))
{
    std::vector<KeyframeTpl<T>> keys;
    for (int k = 0; k < kKeyCount; ++k) {
        const float t = static_cast<float>(k) / (kKeyCount - 1);
        const T v = value(t + static_cast<float>(seed));
        keys.push_back(KeyframeTpl<T>(t, v));
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
    for (int k = 0; k < kKeyCount; ++k)
        curve.SmoothTangents(k, 0.0f);
}

Vector3f Wave(float t)
{
    return Vector3f(std::sin(t), std::cos(t), 0.5f * std::sin(2.0f * t));
}

// The result is a quaternion with only its second and fourth components set, normalized before it
// becomes a key.
Quaternionf Turn(float t)
{
    return NormalizeQuaternionSafe(Quaternionf(0.0f, std::sin(0.5f * t), 0.0f, std::cos(0.5f * t)));
}

// The bones' paths: a chain below the root, "B0", "B0/B1", ...
std::vector<std::string> BonePaths()
{
    std::vector<std::string> paths;
    std::string path;
    for (int b = 0; b < kBoneCount; ++b) {
        // The path grows with each bone: b = 2 extends "B0/B1" to "B0/B1/B2", which matches the
        // parent chain that MakeRig builds.
        path += (b == 0 ? "" : "/") + std::string("B") + std::to_string(b);
        paths.push_back(path);
    }
    return paths;
}

AnimationClip* MakeClip(int index)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName(("Clip" + std::to_string(index)).c_str());
    clip->SetWrapMode(kWrapModeLoop);
    const std::vector<std::string> paths = BonePaths();
    for (int b = 0; b < kBoneCount; ++b) {
        // The seed index * 100 + b keeps the curves of different clips and bones apart; clip 1,
        // bone 3 uses 103, and its scale curve uses 110.
        const int seed = index * 100 + b;
        Vector3Curve position;
        position.path = paths[static_cast<size_t>(b)];
        FillCurve(position.curve, seed, &Wave);
        clip->GetPositionCurves().push_back(position);
        // Copying position carries over the path; FillCurve then assigns the keys for the scale
        // curve.
        Vector3Curve scale = position;
        FillCurve(scale.curve, seed + 7, &Wave);
        clip->GetScaleCurves().push_back(scale);
        QuaternionCurve rotation;
        rotation.path = position.path;
        FillCurve(rotation.curve, seed, &Turn);
        clip->GetRotationCurves().push_back(rotation);
    }
    return clip;
}

struct Rig {
    GameObject* root = nullptr;
    Animation* animation = nullptr;
    std::vector<AnimationClip*> clips;
};

Rig MakeRig()
{
    Testing::InitializeObjectModelForTests();
    Rig rig;
    rig.root = &CreateGameObjectWithComponents("Root", {"Transform"});
    Transform* parent = rig.root->GetTransformPtr();
    for (int b = 0; b < kBoneCount; ++b) {
        GameObject& bone = CreateGameObjectWithComponents(("B" + std::to_string(b)).c_str(), {"Transform"});
        // Each bone is parented under the previous one, so the hierarchy nests in the same way as
        // the paths from BonePaths.
        bone.GetTransformPtr()->ReparentTransform(parent, false);
        parent = bone.GetTransformPtr();
    }
    std::vector<PPtr<AnimationClip>> references;
    for (int c = 0; c < kClipCount; ++c) {
        rig.clips.push_back(MakeClip(c));
        references.emplace_back(rig.clips.back());
    }
    rig.animation = static_cast<Animation*>(AddComponent(*rig.root, ClassIDs::Animation));
    // The clips must be set before EnsureAnimationStates, and the states exist only after that
    // call, so GetStates is read only once both have run.
    rig.animation->SetClips(references);
    rig.animation->EnsureAnimationStates();
    for (const auto& state : rig.animation->GetStates()) {
        state->SetEnabled(true);
        // With three enabled states at a weight of 1/3 each, the blend weights add up to 1.
        state->SetWeight(1.0f / kClipCount, false);
    }
    return rig;
}

void DestroyRig(Rig& rig)
{
    DestroyGameObjectHierarchy(*rig.root);
    // The clips are not part of the GameObject hierarchy, so they are destroyed on their own after
    // it.
    for (AnimationClip* clip : rig.clips)
        DestroyObjectImmediately(clip);
}

// The floor: the 180 clip curves evaluated at the frame's times.
void BM_EvaluateClipCurves(benchmark::State& state)
{
    Rig rig = MakeRig();
    double t = 0.0;
    for (auto _ : state) {
        t += kFrame;
        // t accumulates in double, and fmod folds it into the one-second span of the clips.
        const float time = static_cast<float>(std::fmod(t, 1.0));
        for (AnimationClip* clip : rig.clips) {
            for (Vector3Curve& curve : clip->GetPositionCurves())
                benchmark::DoNotOptimize(curve.curve.EvaluateClamp(time));
            for (Vector3Curve& curve : clip->GetScaleCurves())
                benchmark::DoNotOptimize(curve.curve.EvaluateClamp(time));
            for (QuaternionCurve& curve : clip->GetRotationCurves())
                benchmark::DoNotOptimize(curve.curve.EvaluateClamp(time));
        }
    }
    DestroyRig(rig);
}
BENCHMARK(BM_EvaluateClipCurves)->Unit(benchmark::kMicrosecond);

// One frame of the Animation: the states step, blend and write the bones.
void BM_AnimationUpdate(benchmark::State& state)
{
    Rig rig = MakeRig();
    double t = 0.0;
    for (auto _ : state) {
        t += kFrame;
        // The Animation receives the running time t, not the folded time that the floor uses.
        rig.animation->UpdateAnimation(t);
    }
    DestroyRig(rig);
}
BENCHMARK(BM_AnimationUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Velto
