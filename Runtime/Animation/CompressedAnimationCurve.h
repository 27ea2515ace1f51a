#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Filters/Mesh/PackedBitVector.h"

#include <span>
#include <string>

namespace Velto {

// The stored form of one rotation curve of a compressed clip: key times in
// whole centiseconds (as differences), packed unit quaternions and 6-bit
// slopes, 4 floats per key when every key's in- and out-slope agree, else 8.
struct CompressedAnimationCurve {
    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = kCurveWrapClamp;
    int32_t m_PostInfinity = kCurveWrapClamp;

    void CompressQuatCurve(const std::string& path, const AnimationCurveQuat& curve);
    // Rebuilds the curve (and its path). A stream whose counts do not agree
    // (values not k quaternions, slopes not 4k or 8k floats for k times, data
    // shorter than its count) leaves an empty curve and answers false.
    bool DecompressQuatCurve(std::string& path, AnimationCurveQuat& curve) const;

    // Times above the smaller of 0 and the smallest time, truncated to whole
    // centiseconds, each minus the one before.
    static void CompressTimes(std::span<const float> times, PackedIntVector& out);
    // Running sum of the differences x 0.01; false for a short stream.
    static bool DecompressTimes(const PackedIntVector& in, std::vector<float>& out);

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

} // namespace Velto
