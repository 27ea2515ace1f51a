#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <utility>
#include <vector>

namespace Velto {

class AnimationState;
struct CompressedAnimationCurve;

// A curve of a transform's rotation, position or scale; the path is
// '/'-separated below the animated object (empty for the object itself).
template<class Curve>
struct TransformCurve {
    std::string path;
    Curve curve;
    uint32_t hash = 0;   // binding hash, filled by the binding; not serialized

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct QuaternionCurve : TransformCurve<AnimationCurveQuat> {
    static const char* GetTypeString() { return "QuaternionCurve"; }
};

// Position and scale.
struct Vector3Curve : TransformCurve<AnimationCurveVec3> {
    static const char* GetTypeString() { return "Vector3Curve"; }
};

// A curve of one float property of a component (classID 114 with script for
// a script field).
struct FloatCurve {
    std::string path;
    std::string attribute;
    int32_t classID = 0;
    PPtr<Object> script;   // the MonoScript of a script target
    AnimationCurve curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.TransferWithTypeName(script, "script", "PPtr<MonoScript>");
    }
};

// A timed call of a script method while the clip plays.
struct AnimationEvent {
    float time = 0.0f;   // seconds of clip time
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;   // stored and written only
    AnimationState* stateSender = nullptr;   // set only while a script receives the event

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// One animation asset: transform rotation, position and scale curves by path,
// float curves of component properties, and timed events. Rotation curves
// may be stored compressed; in memory they are always plain curves.
class AnimationClip : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(AnimationClip, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    using UserList = List<AnimationState>;

    AnimationClip(AllocatorLabel label, ObjectCreationMode mode);

    // (first, last) time over every key and event; (0, 1) for an empty clip.
    // Cached until the next load.
    std::pair<float, float> GetRange();
    void ActivateAfterLoad(int loadMode) override;

    // Logs (once per call) a clip whose rotation keys start below zero: the
    // stored form cannot hold negative times.
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& out);
    // Curves whose stored form is inconsistent come back empty, with an error.
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in);

    std::vector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    std::vector<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    std::vector<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    std::vector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    std::vector<AnimationEvent>& GetEvents() { return m_Events; }
    UserList& GetUsers() { return m_Users; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t wrapMode) { m_WrapMode = wrapMode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

protected:
    ~AnimationClip() override;

private:
    UserList m_Users;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    int32_t m_WrapMode = 0;   // script wrap mode of the clip's states; 0 default
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<AnimationEvent> m_Events;   // ascending time
    std::pair<float, float> m_CachedRange {0.0f, 0.0f};
    AABB m_Bounds {};
};

} // namespace Velto
