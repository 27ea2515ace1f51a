#pragma once
#include <cstdint>

namespace Velto {

// The player loop's calls into subsystems that are not built yet: rendering
// and its scene bookkeeping,
// temporary render textures, text meshes, GUI events,
// particles and skinned meshes. Each entry is null until its subsystem
// installs it; the loop skips a null entry. The clean-up after a level load
// also updates the particles and the queued renderers through this table.
// Tests install recorders to follow the order of a pass. Main thread only.
struct PlayerLoopStandIns {
    // ---- Frame bookkeeping (steps 8-9) ----
    void (*sceneBeginFrame)(int16_t passCounter) = nullptr;
    void (*releaseUnusedTempBuffers)() = nullptr;
    void (*collectUnusedTextMeshes)() = nullptr;
    // ---- Fixed steps and updates (steps 13-20) ----
    void (*processQueuedGUIEvents)() = nullptr;
    void (*updateAllParticleEmitters)() = nullptr;
    // ---- Before rendering (steps 22-23) ----
    void (*updateQueuedRenderers)() = nullptr;
    void (*updateAllSkinnedMeshes)() = nullptr;
    // ---- Rendering (step 25) ----
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderOnscreenCameras)() = nullptr;
    void (*sendRepaintEvent)() = nullptr;
    void (*sceneClearFrameObjects)() = nullptr;
};

// Replaces the whole table (a default-constructed one removes every entry).
void SetPlayerLoopStandIns(const PlayerLoopStandIns& standIns);
const PlayerLoopStandIns& GetPlayerLoopStandIns();

} // namespace Velto
