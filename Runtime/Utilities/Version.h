#pragma once

namespace Velto {

// Engine version written into serialized files and printed at start-up.
inline constexpr const char* kEngineVersion = "3.4.2f2";

} // namespace Velto
