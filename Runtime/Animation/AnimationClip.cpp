/*
 * Implements the animation asset. GetRange merges the key-time spans of all curve groups with the
 * event times and caches the result in m_CachedRange, where the (+inf, -inf) pair means not yet
 * computed; loading clears that cache. After load the clip passes itself, its users and the load
 * mode to OnAnimationClipChanged, and at destruction it passes null instead. Serialization writes
 * rotation curves in plain or compressed form according to m_Compressed, and decompresses them on
 * read.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>

namespace Velto {

namespace {

// An empty interval: min with any time lowers first and max raises second, so this pair is both
// the start value of a range merge and the marker of an uncomputed cache.
constexpr std::pair<float, float> kRangeNotComputed {std::numeric_limits<float>::infinity(),
                                                     -std::numeric_limits<float>::infinity()};
// Stored and carried by the type tree without effect.
constexpr TransferMetaFlags kCompressedFlagMeta = 0x10;
// Compressed key times cannot go below zero; earlier keys move.
constexpr float kNegativeTimeTolerance = -1e-5f;

template<class Curves>
void ExtendRange(Curves& curves, std::pair<float, float>& range)
{
    // A curve without evaluated keys reports (+inf, -inf) and so leaves the range unchanged.
    for (auto& entry : curves) {
        const auto [first, last] = entry.curve.GetRange();
        range.first = std::min(range.first, first);
        range.second = std::max(range.second, last);
    }
}

} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(AnimationClip, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(AnimationClip)

AnimationClip::AnimationClip(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_CachedRange = kRangeNotComputed;   // a clip made at run time computes its range on first use
}

AnimationClip::~AnimationClip()
{
    OnAnimationClipChanged(nullptr, m_Users, 0);
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kRangeNotComputed)
        return m_CachedRange;
    std::pair<float, float> range = kRangeNotComputed;
    ExtendRange(m_RotationCurves, range);
    ExtendRange(m_PositionCurves, range);
    ExtendRange(m_ScaleCurves, range);
    ExtendRange(m_FloatCurves, range);
    // Events are kept in ascending time, so only the first and last can widen the range.
    if (!m_Events.empty()) {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // The range is still inverted only when no curve has keys and there are no events.
    if (range == kRangeNotComputed)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

void AnimationClip::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Cleared before the users are notified, so a range read during the notification is computed
    // from the loaded curves.
    m_CachedRange = kRangeNotComputed;
    OnAnimationClipChanged(this, m_Users, loadMode);
}

// ---- Compressed rotation curves ----

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& out)
{
    out.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i) {
        const QuaternionCurve& source = m_RotationCurves[i];
        out[i].CompressQuatCurve(source.path, source.curve);
        // Only the first key is checked, being the earliest of a sorted curve; times down to -1e-5
        // are not reported, and one message per call covers all curves.
        if (!warned && source.curve.GetKeyCount() > 0 && source.curve.GetKey(0).time < kNegativeTimeTolerance) {
            VELTO_LOG_MODE(kLogModeLog, GetInstanceID(),
                           "Animation Clip %s contains negative time keys. This may cause your animation to look "
                           "wrong, as negative time keys are not supported in compressed animation clips!",
                           GetName());
            warned = true;
        }
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in)
{
    // Each slot takes its path and curve from the compressed entry at the same index; the error
    // names that index and path.
    m_RotationCurves.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        QuaternionCurve& target = m_RotationCurves[i];
        if (!in[i].DecompressQuatCurve(target.path, target.curve)) {
            VELTO_ERROR_OBJECT(GetInstanceID(),
                               "Animation Clip %s: compressed rotation curve %zu ('%s') does not hold as many "
                               "values and slopes as it has keys; the curve is left empty.",
                               GetName(), i, target.path.c_str());
        }
    }
}

// ---- Serialization ----

// Rotation curves go to "m_RotationCurves" or, compressed, to
// "m_CompressedRotationCurves"; the other field of the pair is empty. Reading
// keeps the field the clip's flag names and discards the other.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Compressed, "m_Compressed", kCompressedFlagMeta);
    transfer.Align();

    // Stays empty when writing a plain clip, so the compressed field is then written empty.
    std::vector<CompressedAnimationCurve> compressed;
    if constexpr (TransferFunction::kIsWriting) {
        std::vector<QuaternionCurve> none;
        if (m_Compressed)
            CompressRotationCurves(compressed);
        // A compressed clip writes an empty plain list, so its rotations are stored once.
        transfer.Transfer(m_Compressed ? none : m_RotationCurves, "m_RotationCurves", kMetaFlagMarked);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaFlagMarked);
    } else {
        // Every non-writing pass visits both fields in the same order as writing does.
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaFlagMarked);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaFlagMarked);
        if constexpr (TransferFunction::kIsReading) {
            // The decompressed curves replace whatever the plain field held; a plain clip drops
            // the compressed data.
            if (m_Compressed)
                DecompressRotationCurves(compressed);
        }
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaFlagMarked);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaFlagMarked);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaFlagMarked);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Events, "m_Events", kMetaFlagMarked);
}

} // namespace Velto
