#pragma once

namespace Velto {

// The script host's part of animation playback: delivering clip events to
// script behaviours and dropping the managed twins of states that go away.
// Installed while the runtime runs; removed at its shutdown.
void InstallAnimationScriptHooks();
void RemoveAnimationScriptHooks();

} // namespace Velto
