#include "Runtime/GfxDevice/GlesVertexArrays.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

#include <chrono>

namespace Velto {

uint32_t GetTargetsOfMissingChannels(uint32_t missingChannels)
{
    constexpr int kTargetOfChannel[kVertexChannelCount]
        = {kVertexTargetPosition, kVertexTargetNormal, kVertexTargetColor, kVertexTargetTexCoord0,
            kVertexTargetTexCoord1, kVertexTargetNone};
    uint32_t targets = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if ((missingChannels & (1u << channel)) != 0 && kTargetOfChannel[channel] != kVertexTargetNone)
            targets |= 1u << kTargetOfChannel[channel];
    }
    return targets;
}

void CountBufferUpload(int uploadsCounter, int bytesCounter, int bytes)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    ++stats.stateChanges[uploadsCounter];
    stats.stateChanges[bytesCounter] += bytes;
}

int64_t GetDrawTimerTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Velto
