#pragma once

namespace Velto {

// The library name under which scripts declare the game-services bridge's
// native calls: [DllImport("VeltoGameServices")].
inline constexpr const char* kGameServicesLibraryName = "VeltoGameServices";

// Registers the 26 native entry points of the game-services bridge (4 of the
// advertising banner, 22 of the leaderboards and achievements service) with
// the script host's native-call lookup. Linux has neither service: every
// availability and authentication test answers false (unavailable), texts and
// counts are empty, and every other call does nothing.
void RegisterGameServicesBridge();

} // namespace Velto
